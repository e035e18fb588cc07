// An HTTP printer on loopback that plays a script: for each connection it
// reads one whole request (Content-Length or chunked), keeps it, answers
// with the scripted pieces (a pause before each) and closes.
#pragma once
#include <stdint.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "monitor/win.h"

struct HttpAnswer {
  std::vector<std::string> pieces;
  DWORD pauseMs = 0;          // before each piece
  bool closeAfter = true;     // false: keep the connection open until the peer goes
};

class ScriptedHttpPeer {
 public:
  explicit ScriptedHttpPeer(std::vector<HttpAnswer> answers);
  ~ScriptedHttpPeer();
  const char* address() const { return address_; }
  uint16_t port() const { return port_; }
  std::vector<std::string> requests();

 private:
  void Run();
  std::string ReadRequest(SOCKET client);

  std::vector<HttpAnswer> answers_;
  char address_[16];
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  volatile bool stop_ = false;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
