#include "transport/socket_layer.h"

#include <string.h>

#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"

namespace {
enum WaitResult { kWaitReady, kWaitExpired, kWaitFailed };

// One select on one socket, for reading or for writing.
WaitResult WaitFor(SOCKET s, bool forWriting, uint32_t ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval limit;
  limit.tv_sec = static_cast<long>(ms / 1000);
  limit.tv_usec = static_cast<long>((ms % 1000) * 1000);
  int ready = forWriting ? select(0, nullptr, &set, nullptr, &limit)
                         : select(0, &set, nullptr, nullptr, &limit);
  if (ready == SOCKET_ERROR) return kWaitFailed;
  return ready > 0 ? kWaitReady : kWaitExpired;
}

// The next wait: one slice, or less when the time-out comes sooner, so a
// short time-out is noticed on time and a long one still re-reads the
// cancel test every slice.
uint32_t NextSlice(uint32_t timeout, uint32_t elapsed) {
  if (timeout == kNoTimeout) return kSelectSliceMs;
  uint32_t left = timeout - elapsed;
  return left < kSelectSliceMs ? left : kSelectSliceMs;
}

// Elapsed ticks as an unsigned difference, so the counter's wrap after
// 49.7 days does no harm.
uint32_t TicksSince(DWORD start) { return static_cast<uint32_t>(GetTickCount() - start); }

bool TimedOut(uint32_t timeout, uint32_t elapsed) {
  return timeout != kNoTimeout && elapsed >= timeout;
}
}  // namespace

bool ResolveHost(const char* name, in_addr* address) {
  address->s_addr = inet_addr(name);
  if (address->s_addr != INADDR_NONE) return true;
  hostent* host = gethostbyname(name);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list || !host->h_addr_list[0])
    return false;
  memcpy(address, host->h_addr_list[0], sizeof(*address));
  return true;
}

bool IsPortInUse(int error) { return error == WSAEADDRINUSE || error == WSAEADDRNOTAVAIL; }

SOCKET OpenTcpSocket(Port* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) port->ErrorKind = kNoSocket;
  return s;
}

bool ConnectSocket(SOCKET s, const sockaddr_in* local, const sockaddr_in* remote) {
  if (local && bind(s, reinterpret_cast<const sockaddr*>(local), sizeof(*local)) == SOCKET_ERROR)
    return false;
  if (connect(s, reinterpret_cast<const sockaddr*>(remote), sizeof(*remote)) == SOCKET_ERROR)
    return false;
  u_long nonBlocking = 1;
  return ioctlsocket(s, FIONBIO, &nonBlocking) != SOCKET_ERROR;
}

bool CloseSocket(Port* port, SOCKET* slot, bool abortive) {
  SOCKET s;
  {
    // The slot is emptied under the lock, so a second closer finds it empty
    // and the socket is closed exactly once.
    MonitorLockGuard guard;
    s = *slot;
    if (s == INVALID_SOCKET) return true;
    *slot = INVALID_SOCKET;
    if (port) port->flags &= ~PF_CONNECTED;
  }
  bool ok = true;
  if (abortive) {
    // A zero linger makes closesocket send a reset. No shutdown first: that
    // would send a normal end of data, and a printer may then print the
    // partial job as if it were complete.
    linger hard = {1, 0};
    if (setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                   sizeof(hard)) == SOCKET_ERROR)
      ok = false;
  }
  if (closesocket(s) == SOCKET_ERROR) ok = false;
  return ok;
}

bool WaitWritable(SOCKET s, uint32_t ms) { return WaitFor(s, true, ms) == kWaitReady; }

bool WaitReadable(SOCKET s, uint32_t ms) { return WaitFor(s, false, ms) == kWaitReady; }

// The bytes go out first; the socket is waited for only when it has no room
// (WSAEWOULDBLOCK). Each wait costs a round trip to the system, so waiting
// before every send would cap the throughput well below the line rate.
bool SendWithTimeout(Port* port, SOCKET s, const uint8_t* buffer, uint32_t length,
                     uint32_t* counter, bool checkCancel) {
  DWORD lastProgress = GetTickCount();
  for (;;) {
    if (checkCancel && JobIsDeleting(port)) return false;
    int sent = send(s, reinterpret_cast<const char*>(buffer), static_cast<int>(length), 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) {
        port->ErrorKind = kSocketFailed;
        return false;
      }
    } else {
      uint32_t accepted = static_cast<uint32_t>(sent);
      if (counter) *counter += accepted;
      if (accepted >= length) return true;
      if (accepted > 0) {
        buffer += accepted;
        length -= accepted;
        lastProgress = GetTickCount();
        continue;
      }
    }
    uint32_t elapsed = TicksSince(lastProgress);
    if (TimedOut(port->DatTmout, elapsed)) {
      port->ErrorKind = kSocketTimedOut;
      return false;
    }
    if (WaitFor(s, true, NextSlice(port->DatTmout, elapsed)) == kWaitFailed) {
      port->ErrorKind = kSocketFailed;
      return false;
    }
  }
}

uint32_t RecvWithTimeout(Port* port, SOCKET s, uint8_t* buffer, uint32_t capacity,
                         bool checkCancel) {
  DWORD start = GetTickCount();
  for (;;) {
    if (checkCancel && JobIsDeleting(port)) return 0;
    int got = recv(s, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
    if (got > 0) return static_cast<uint32_t>(got);
    // The peer closed its side: nothing more can come, so waiting on would
    // only spin until the time-out. Reported as the socket error it is.
    if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
      port->ErrorKind = kSocketFailed;
      return 0;
    }
    uint32_t elapsed = TicksSince(start);
    if (TimedOut(port->CmdTmout, elapsed)) {
      port->ErrorKind = kSocketTimedOut;
      return 0;
    }
    if (WaitFor(s, false, NextSlice(port->CmdTmout, elapsed)) == kWaitFailed) {
      port->ErrorKind = kSocketFailed;
      return 0;
    }
  }
}

bool SendBuffer(Port* port, SOCKET s, const uint8_t* buffer, uint32_t length,
                uint32_t* counter, bool checkCancel) {
  while (length > 0) {
    uint32_t piece = length < kSendPiece ? length : kSendPiece;
    if (!SendWithTimeout(port, s, buffer, piece, counter, checkCancel)) return false;
    buffer += piece;
    length -= piece;
  }
  return true;
}
