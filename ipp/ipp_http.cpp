#include "ipp/ipp_http.h"

#include <stdlib.h>

#include "ipp/http_framing.h"
#include "ipp/ipp_response.h"
#include "transport/socket_layer.h"

namespace {
const DWORD kBusyPortPauseMs = 1000;

}  // namespace

bool IppConnect(Port* port, SOCKET* slot, bool jobConnection) {
  IppSettings* ipp = port->ipp;
  // A URL that could not be split leaves no host; the request needs it
  // also through a proxy.
  if (ipp->Host[0] == '\0' || ipp->PortNum == 0 || ipp->PortNum > 65535) {
    port->ErrorKind = kIppUnusableUrl;
    return false;
  }
  const char* target = ipp->UseProxy ? ipp->ProxyName : ipp->Host;
  uint32_t targetPort = ipp->UseProxy ? ipp->ProxyNum : ipp->PortNum;
  // A proxy name is only a name: anything else is no host to look up.
  if (target[0] == '\0' || !IsHeaderSafe(target)) {
    port->ErrorKind = ipp->UseProxy ? kIppUnusableProxyName : kIppUnusableUrl;
    return false;
  }
  if (targetPort == 0 || targetPort > 65535) {
    port->ErrorKind = kIppUnusableProxyPort;
    return false;
  }
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  if (!ResolveHost(target, &remote.sin_addr)) return false;
  remote.sin_port = htons(static_cast<u_short>(targetPort));
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  Port* owner = jobConnection ? port : nullptr;

  // Each attempt has a socket of its own: a socket whose connect failed
  // cannot be connected again.
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (attempt) Sleep(kBusyPortPauseMs);
    *slot = OpenTcpSocket(port);
    if (*slot == INVALID_SOCKET) return false;
    if (ConnectSocket(*slot, &local, &remote)) return true;
    int error = WSAGetLastError();
    CloseSocket(owner, slot, false);
    if (!IsPortInUse(error)) {
      port->ErrorKind = kIppConnectFailed;
      return false;
    }
  }
  return false;
}

uint32_t BuildHttpHeader(Port* port, char* buffer, uint32_t contentLength, bool chunkingAllowed) {
  const IppSettings* ipp = port->ipp;
  HttpHeaderFields fields = {};
  fields.host = ipp->Host;
  fields.portNum = ipp->PortNum;
  fields.path = ipp->Path;
  fields.useProxy = ipp->UseProxy != 0;
  fields.chunked = ipp->Chunked && chunkingAllowed;
  fields.basicAuth = ipp->Base64 != 0;
  fields.userName = ipp->UserName;
  fields.password = ipp->PassWord;
  size_t n = FormatHttpHeader(fields, buffer, kHttpRequestSize, contentLength);
  if (n == 0) port->ErrorKind = kIppBadResponse;
  return static_cast<uint32_t>(n);
}

bool SendIppBody(Port* port, SOCKET s, const uint8_t* data, uint32_t length, uint32_t* counter,
                 bool checkCancel, BodyFrameSend sendFrame) {
  uint32_t own = 0;
  if (!counter) counter = &own;
  if (length == 0) return true;
  if (!port->ipp->Chunked) {
    while (length > 0) {
      uint32_t piece = length < kSendPiece ? length : kSendPiece;
      if (!sendFrame(port, s, data, piece, counter, checkCancel)) return false;
      data += piece;
      length -= piece;
    }
    return true;
  }
  // A MaxChunk of 0 would never end; the registry may hold anything.
  uint32_t maxChunk = port->ipp->MaxChunk ? port->ipp->MaxChunk : kDefaultMaxChunk;
  // The first frame is the largest, size line and all.
  uint32_t largest = length < maxChunk ? length : maxChunk;
  uint32_t frameSize = largest + static_cast<uint32_t>(ChunkFrameOverhead(largest));
  uint8_t* frame = static_cast<uint8_t*>(malloc(frameSize));
  if (!frame) {
    port->ErrorKind = kIppBadResponse;
    return false;
  }
  bool ok = true;
  while (ok && length > 0) {
    uint32_t n = length < maxChunk ? length : maxChunk;
    size_t frameLength = FormatChunkFrame(frame, frameSize, data, n);
    uint32_t before = *counter;
    ok = sendFrame(port, s, frame, static_cast<uint32_t>(frameLength), counter, checkCancel);
    // the counter counts document bytes: the frame's size line and CR LF are not
    uint32_t framed = *counter - before;
    uint32_t overhead = static_cast<uint32_t>(frameLength - n);
    *counter = before + (ok ? n : (framed > overhead ? framed - overhead : 0));
    data += n;
    length -= n;
  }
  free(frame);
  return ok;
}

bool ReadHttpResponse(Port* port, SOCKET s, bool printerCheck, uint16_t* httpStatus) {
  if (httpStatus) *httpStatus = 0;
  // The answer alone decides: a kind left from the printer check before
  // the request (a busy printer still gets the job) is no failure of it.
  port->ErrorKind = 0;
  HttpResponseReader* reader = static_cast<HttpResponseReader*>(malloc(sizeof(HttpResponseReader)));
  bool ok = false;
  if (reader) {
    ResetHttpResponse(reader);
    for (;;) {
      uint32_t room = HttpReceiveRoom(reader);
      uint32_t got = RecvWithTimeout(port, s, reader->buffer + reader->fill, room, printerCheck);
      bool closed = got == 0 && port->ErrorKind == kSocketFailed;
      if (got == 0 && !closed) break;  // time-out or a deleted job
      int result = AdvanceHttpResponse(reader, got, closed);
      if (result == kHttpMore && !closed) continue;
      if (result != kHttpComplete) break;
      // A body that ends with the connection: the close was no failure.
      if (closed) port->ErrorKind = 0;
      uint16_t status = reader->state.status;
      if (httpStatus) *httpStatus = status;
      if (status == 401) {
        port->ErrorKind = kIppHttpUnauthorized;
      } else if (status / 100 == 2) {
        ok = true;
      }
      break;
    }
  }
  if (ok) {
    uint32_t length = 0;
    const uint8_t* body = HttpBody(reader, &length);
    uint32_t accepting = 1;
    DecodeIppResponse(port, body, length, &accepting);
    if (printerCheck && accepting == 0) port->ErrorKind = kIppNotAccepting;
    if (port->ErrorKind != 0) ok = false;
  } else if (port->ErrorKind == 0) {
    port->ErrorKind = kIppBadResponse;
  } else if (port->ErrorKind == kSocketTimedOut) {
    port->ErrorKind = kIppNoResponse;
  }
  free(reader);
  return ok;
}
