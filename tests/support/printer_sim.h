// The simulated network printers and print servers (script/printer-sim),
// run for one test on loopback addresses of its own. The simulator listens
// on address(); a broadcast list naming that address reaches it. It writes
// one line per datagram it receives into a log the test can read.
#pragma once
#include <string>
#include <vector>

class PrinterSim {
 public:
  // options: the simulator's options besides its addresses and files, such
  // as {"--device", ip, mac, model, "--segment", "200"}.
  explicit PrinterSim(const std::vector<std::string>& options);
  ~PrinterSim();
  PrinterSim(const PrinterSim&) = delete;
  PrinterSim& operator=(const PrinterSim&) = delete;

  bool running() const { return running_; }
  const std::string& whyNot() const { return whyNot_; }
  const char* address() const { return address_.c_str(); }
  // The received datagrams so far, one line each.
  std::vector<std::string> Log() const;
  // Waits until the log holds at least `lines` lines; returns the log.
  std::vector<std::string> WaitLog(size_t lines, unsigned ms) const;

 private:
  std::string address_, unixDir_, windowsDir_, whyNot_;
  bool running_ = false;
};

// The address as the 32-bit number of a broadcast list (first byte high).
unsigned long LoopbackListEntry(const char* dotted);
