// The platform limit the ports are measured against: a bare Win32 program
// that sends a file to a TCP sink in 16 KiB pieces under the same Wine,
// sending first and waiting for the socket only after it reports
// WSAEWOULDBLOCK, as the monitor does. Nothing of the monitor is used.
// With COPY, every piece is also kept in that file before it is sent (the
// file is deleted at the end), gathered into writes of 256 KiB as a port
// keeps its spool copy, so the cost of keeping a copy can be told apart
// from the ports' own.
//
//   platform_send ADDR PORT FILE [PIECE [COPY]]
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {
const DWORD kDefaultPiece = 16384;
const DWORD kGatherSize = 256 * 1024;

// Keeps a piece in the copy: gathered, and written when the gathering is
// full (or, with data null, whatever is gathered).
bool KeepInCopy(HANDLE copy, char* gather, DWORD* fill, const char* data, DWORD length) {
  DWORD stored = 0;
  if (data && length <= kGatherSize - *fill) {
    memcpy(gather + *fill, data, length);
    *fill += length;
    if (*fill < kGatherSize) return true;
  } else if (data && *fill == 0) {
    return WriteFile(copy, data, length, &stored, nullptr) && stored == length;
  } else if (data) {
    return KeepInCopy(copy, gather, fill, nullptr, 0) &&
           KeepInCopy(copy, gather, fill, data, length);
  }
  DWORD n = *fill;
  *fill = 0;
  return n == 0 || (WriteFile(copy, gather, n, &stored, nullptr) && stored == n);
}

bool WaitWritable(SOCKET s) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  return select(0, nullptr, &writable, nullptr, nullptr) == 1;
}

bool SendAll(SOCKET s, const char* data, int length) {
  while (length > 0) {
    int sent = send(s, data, length, 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitWritable(s)) return false;
      continue;
    }
    data += sent;
    length -= sent;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: platform_send ADDR PORT FILE [PIECE [COPY]]\n");
    return 2;
  }
  DWORD piece = argc > 4 ? strtoul(argv[4], nullptr, 10) : kDefaultPiece;
  if (piece == 0 || piece > (1u << 24)) piece = kDefaultPiece;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  HANDLE file = CreateFileA(argv[3], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "platform_send: cannot open %s\n", argv[3]);
    return 1;
  }
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (argc > 5) {
    copy = CreateFileA(argv[5], GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "platform_send: cannot create %s\n", argv[5]);
      return 1;
    }
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(atoi(argv[2])));
  to.sin_addr.s_addr = inet_addr(argv[1]);
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    fprintf(stderr, "platform_send: cannot connect to %s:%s\n", argv[1], argv[2]);
    return 1;
  }
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  char* block = static_cast<char*>(malloc(piece));
  char* gather = static_cast<char*>(malloc(kGatherSize));
  DWORD fill = 0;
  bool ok = block != nullptr && gather != nullptr;
  DWORD got = 0;
  while (ok && ReadFile(file, block, piece, &got, nullptr) && got > 0) {
    if (copy != INVALID_HANDLE_VALUE) ok = KeepInCopy(copy, gather, &fill, block, got);
    ok = ok && SendAll(s, block, static_cast<int>(got));
  }
  if (ok && copy != INVALID_HANDLE_VALUE) ok = KeepInCopy(copy, gather, &fill, nullptr, 0);
  nonBlocking = 0;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  shutdown(s, SD_SEND);
  closesocket(s);
  CloseHandle(file);
  if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
  free(block);
  free(gather);
  WSACleanup();
  return ok ? 0 : 1;
}
