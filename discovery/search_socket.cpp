#include "discovery/search_socket.h"

namespace {
SOCKET g_searchSocket = INVALID_SOCKET;

bool SendRequestTo(SOCKET s, const uint8_t* request, uint32_t address) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(kSearchUdpPort);
  to.sin_addr.s_addr = htonl(address);
  return sendto(s, reinterpret_cast<const char*>(request), kSearchRequestSize, 0,
                reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<int>(kSearchRequestSize);
}
}  // namespace

SOCKET CreateBroadcastSocket() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in any = {};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEADDRNOTAVAIL) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

bool OpenSearchSocket(HWND window) {
  CloseSearchSocket();
  SOCKET s = CreateBroadcastSocket();
  if (s == INVALID_SOCKET) return false;
  if (WSAAsyncSelect(s, window, WM_SEARCH_REPLY, FD_READ) == SOCKET_ERROR) {
    closesocket(s);
    return false;
  }
  g_searchSocket = s;
  return true;
}

bool SendSearch(const BroadcastList& list) {
  if (g_searchSocket == INVALID_SOCKET) return false;
  return SendSearchOn(g_searchSocket, list);
}

bool SendSearchOn(SOCKET s, const BroadcastList& list) {
  uint8_t request[kSearchRequestSize];
  EncodeSearchRequest(request);
  bool ok = SendRequestTo(s, request, INADDR_BROADCAST);
  for (int i = 0; i < list.count; ++i) {
    // 0.0.0.0 is no destination (an empty entry).
    if (list.addresses[i] == 0) continue;
    ok = SendRequestTo(s, request, list.addresses[i]) && ok;
  }
  return ok;
}

bool ReadSearchReply(WPARAM socket, LPARAM event, SearchReply* reply, sockaddr_in* sender) {
  if (g_searchSocket == INVALID_SOCKET || static_cast<SOCKET>(socket) != g_searchSocket)
    return false;
  if (WSAGETSELECTEVENT(event) != FD_READ || WSAGETSELECTERROR(event) != 0) return false;
  return ReceiveSearchReply(g_searchSocket, reply, sender);
}

bool ReceiveSearchReply(SOCKET s, SearchReply* reply, sockaddr_in* sender) {
  uint8_t datagram[kSearchReplyCapacity];
  int senderSize = sizeof *sender;
  int n = recvfrom(s, reinterpret_cast<char*>(datagram), sizeof datagram, 0,
                   reinterpret_cast<sockaddr*>(sender), &senderSize);
  if (n == SOCKET_ERROR || n <= 0) return false;
  return ParseSearchReply(datagram, static_cast<size_t>(n), reply);
}

void CloseSearchSocket() {
  if (g_searchSocket == INVALID_SOCKET) return;
  closesocket(g_searchSocket);
  g_searchSocket = INVALID_SOCKET;
}
