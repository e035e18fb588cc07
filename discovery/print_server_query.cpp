#include "discovery/print_server_query.h"

#include "discovery/discovery_protocol.h"
#include "discovery/search_socket.h"
#include "monitor/win.h"

namespace {
const long kTryMs = 1000;

// One try's datagram: its length, or 0 when the send or the receive failed
// or nothing arrived in time.
int Exchange(SOCKET s, const sockaddr_in& server, const uint8_t* request, uint8_t* reply) {
  if (sendto(s, reinterpret_cast<const char*>(request), kServerRequestSize, 0,
             reinterpret_cast<const sockaddr*>(&server), sizeof server) == SOCKET_ERROR)
    return 0;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval limit = {kTryMs / 1000, (kTryMs % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &limit) <= 0) return 0;
  int n = recvfrom(s, reinterpret_cast<char*>(reply), kServerReplyCapacity, 0, nullptr, nullptr);
  return n > 0 ? n : 0;
}
}  // namespace

int QueryPrintServer(uint32_t serverAddress, const char* command, char* answer, int capacity,
                     uint16_t udpPort) {
  ServerQuery query(command, reinterpret_cast<uint8_t*>(answer),
                    capacity > 0 ? static_cast<size_t>(capacity) : 0);
  if (!query.valid()) return -1;
  SOCKET s = CreateBroadcastSocket();
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in server = {};
  server.sin_family = AF_INET;
  server.sin_port = htons(udpPort);
  server.sin_addr.s_addr = serverAddress;
  uint8_t reply[kServerReplyCapacity];
  int result = -1;
  for (;;) {
    int n = Exchange(s, server, query.request(), reply);
    ServerQuery::Step step = query.Accept(n > 0 ? reply : nullptr, static_cast<size_t>(n));
    if (step == ServerQuery::kFailed) break;
    if (step == ServerQuery::kFinished) {
      sendto(s, reinterpret_cast<const char*>(query.request()), kServerRequestSize, 0,
             reinterpret_cast<const sockaddr*>(&server), sizeof server);
      result = static_cast<int>(query.received());
      break;
    }
  }
  closesocket(s);
  return result;
}
