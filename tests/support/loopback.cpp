#include "tests/support/loopback.h"

#include "monitor/bounded_text.h"

const char* UniqueLoopbackAddress() {
  static char addresses[64][16];
  static volatile LONG next = 0;
  LONG n = InterlockedIncrement(&next);
  DWORD pid = GetCurrentProcessId();
  char* text = addresses[n % 64];
  // 127.<pid>.<pid>.<n>: distinct per process and per peer.
  FormatText(text, 16, "127.%lu.%lu.%lu", (pid >> 8) % 254 + 1, pid % 254 + 1, n % 250 + 2);
  return text;
}

bool Readable(SOCKET s, long ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval limit = {ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &limit) > 0;
}

SOCKET ListenOn(const char* address, uint16_t port, int receiveBuffer, uint16_t* boundPort) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener == INVALID_SOCKET) return INVALID_SOCKET;
  if (receiveBuffer > 0)
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
               sizeof receiveBuffer);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr(address);
  local.sin_port = htons(port);
  int size = sizeof(local);
  if (bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR ||
      listen(listener, 5) == SOCKET_ERROR ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size) == SOCKET_ERROR) {
    closesocket(listener);
    return INVALID_SOCKET;
  }
  if (boundPort) *boundPort = ntohs(local.sin_port);
  return listener;
}
