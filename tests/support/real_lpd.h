// The system's own line printer daemon (the BSD lpd of Debian's "lpr"
// package), run for one test on a loopback address of its own, with its
// own printcap, spool directory and output file, in a private mount
// namespace so that nothing of the machine's configuration changes.
// Needs root (as CI runs); says why when it cannot start.
#pragma once
#include <string>

class RealLpd {
 public:
  explicit RealLpd(const char* queue = "zq");
  ~RealLpd();
  bool running() const { return running_; }
  const std::string& whyNot() const { return whyNot_; }
  const char* address() const { return address_.c_str(); }
  // Waits until the printed output holds at least bytes, then returns it.
  std::string WaitOutput(size_t bytes, unsigned ms);

 private:
  std::string address_, unixDir_, windowsDir_, whyNot_;
  bool running_ = false;
};
