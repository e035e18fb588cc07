#include "mailer/smtp_connection.h"

#include <string.h>

#include "mailer/exit_codes.h"

namespace {

const uint16_t kSmtpPort = 25;
const size_t kReceiveChunk = 4096;
// Room for a whole block of the mail in the socket, so that a send seldom
// has to wait.
const int kSendBuffer = 1 << 20;

// Waits until s can be written (or read); false on a time-out or error.
bool WaitSocket(SOCKET s, bool write, uint32_t timeoutMs) {
  fd_set set, errors;
  FD_ZERO(&set);
  FD_SET(s, &set);
  FD_ZERO(&errors);
  FD_SET(s, &errors);
  timeval limit = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  int ready = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &limit);
  return ready > 0 && FD_ISSET(s, &set);
}

bool ResolveServer(const char* server, in_addr* address) {
  address->s_addr = inet_addr(server);
  if (address->s_addr != INADDR_NONE) return true;
  hostent* host = gethostbyname(server);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) return false;
  memcpy(address, host->h_addr_list[0], sizeof *address);
  return true;
}

uint16_t SmtpServicePort() {
  servent* service = getservbyname("smtp", "tcp");
  return service ? ntohs(service->s_port) : kSmtpPort;
}

}  // namespace

int SmtpConnection::Open(const char* server, uint32_t timeoutMs) {
  Close();
  // No server named: nobody can answer (and an empty name would look up this host).
  if (!server || !server[0]) return kServerNoAnswer;
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(SmtpServicePort());
  if (!ResolveServer(server, &remote.sin_addr)) return kServerNoAnswer;
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  if (socket_ == INVALID_SOCKET) return kServerNoAnswer;
  setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kSendBuffer),
             sizeof kSendBuffer);
  u_long nonBlocking = 1;
  ioctlsocket(socket_, FIONBIO, &nonBlocking);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    return kServerNoAnswer;
  if (!WaitSocket(socket_, true, timeoutMs)) return kServerNoAnswer;
  int error = 0, size = sizeof error;
  getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
  return error == 0 ? 0 : kServerNoAnswer;
}

int SmtpConnection::ReadReply(SmtpReply* reply, uint32_t timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    size_t used = 0;
    switch (ParseSmtpReply(received_.data(), received_.size(), reply, &used)) {
      case ReplyStatus::kComplete:
        received_.erase(0, used);
        return 0;
      case ReplyStatus::kMalformed:
        return kProtocolError;
      case ReplyStatus::kIncomplete:
        break;
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs || !WaitSocket(socket_, false, timeoutMs - elapsed))
      return kServerNoAnswer;
    char chunk[kReceiveChunk];
    int got = recv(socket_, chunk, sizeof chunk, 0);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (got <= 0) return kServerNoAnswer;  // the server hung up without a reply
    received_.append(chunk, got);
  }
}

int SmtpConnection::Send(const char* data, size_t n, uint32_t timeoutMs) {
  size_t sent = 0;
  while (sent < n) {
    int piece = static_cast<int>(n - sent > 0x100000 ? 0x100000 : n - sent);
    int done = send(socket_, data + sent, piece, 0);
    if (done > 0) {
      sent += done;
      continue;
    }
    if (done == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!WaitSocket(socket_, true, timeoutMs)) return kServerNoAnswer;
      continue;
    }
    return kProtocolError;  // the connection broke while the mail was on its way
  }
  return 0;
}

void SmtpConnection::Close() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  received_.clear();
}

std::string SmtpConnection::LocalAddressLiteral() const {
  sockaddr_in local = {};
  int size = sizeof local;
  if (socket_ == INVALID_SOCKET ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) == SOCKET_ERROR)
    return "[127.0.0.1]";
  return std::string("[") + inet_ntoa(local.sin_addr) + "]";
}
