// The platform limit the ports are measured against: a bare Win32 program
// that sends a file to a TCP sink in 16 KiB pieces under the same Wine,
// sending first and waiting for the socket only after it reports
// WSAEWOULDBLOCK, as the monitor does. Nothing of the monitor is used.
// With COPY, every piece is also kept in that file before it is sent (the
// file is deleted at the end), gathered into writes of 256 KiB as a port
// keeps its spool copy, so the cost of keeping a copy can be told apart
// from the ports' own. With "chunked" it sends what an IPP port sends with
// Chunked set: a Print-Job request whose document follows in chunks of one
// piece each, every chunk framed in one buffer and sent at once; then it
// reads the printer's answer.
//
//   platform_send ADDR PORT FILE [PIECE [COPY|- [chunked]]]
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

// The Print-Job request up to its document: the HTTP header and, as the
// first chunk, the IPP operation with the attributes every printer needs.
const char kRequestHead[] =
    "POST /ipp/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/ipp\r\n"
    "Transfer-Encoding: chunked\r\n\r\n";
const unsigned char kPrintJob[] = {
    0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x01,                         // Print-Job
    0x47, 0x00, 0x12, 'a', 't', 't', 'r', 'i', 'b', 'u', 't', 'e', 's', '-', 'c', 'h', 'a', 'r',
    's', 'e', 't', 0x00, 0x05, 'u', 't', 'f', '-', '8',                            // charset
    0x03};                                                                         // end

// One chunk: its size line, the data and CR LF, in one buffer of
// length + 16 bytes; returns the frame's length.
int FrameChunk(char* frame, const char* data, DWORD length) {
  int n = wsprintfA(frame, "%x\r\n", static_cast<unsigned>(length));
  memcpy(frame + n, data, length);
  frame[n + length] = '\r';
  frame[n + length + 1] = '\n';
  return n + static_cast<int>(length) + 2;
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
    fprintf(stderr, "usage: platform_send ADDR PORT FILE [PIECE [COPY|- [chunked]]]\n");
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
  bool chunked = argc > 6 && lstrcmpiA(argv[6], "chunked") == 0;
  if (argc > 5 && lstrcmpA(argv[5], "-") != 0) {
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
  char* frame = static_cast<char*>(malloc(piece + 16));
  DWORD fill = 0;
  bool ok = block != nullptr && gather != nullptr && frame != nullptr;
  if (ok && chunked) {
    int n = FrameChunk(frame, reinterpret_cast<const char*>(kPrintJob), sizeof kPrintJob);
    ok = SendAll(s, kRequestHead, sizeof kRequestHead - 1) && SendAll(s, frame, n);
  }
  DWORD got = 0;
  while (ok && ReadFile(file, block, piece, &got, nullptr) && got > 0) {
    if (copy != INVALID_HANDLE_VALUE) ok = KeepInCopy(copy, gather, &fill, block, got);
    if (chunked)
      ok = ok && SendAll(s, frame, FrameChunk(frame, block, got));
    else
      ok = ok && SendAll(s, block, static_cast<int>(got));
  }
  if (ok && copy != INVALID_HANDLE_VALUE) ok = KeepInCopy(copy, gather, &fill, nullptr, 0);
  nonBlocking = 0;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (ok && chunked) {
    // the last chunk, then the printer's answer until it closes
    ok = send(s, "0\r\n\r\n", 5, 0) == 5;
    while (ok && recv(s, block, static_cast<int>(piece), 0) > 0) {
    }
  }
  shutdown(s, SD_SEND);
  closesocket(s);
  CloseHandle(file);
  if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
  free(block);
  free(gather);
  free(frame);
  WSACleanup();
  return ok ? 0 : 1;
}
