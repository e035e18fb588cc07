#include "ipp/http_framing.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "monitor/ascii_text.h"
#include "monitor/base64.h"

namespace {
const uint32_t kChunkSizeLine = 64;   // a longer size line is no size line

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TrimTrailingBlanks(char* text) {
  size_t n = strlen(text);
  while (n > 0 && IsBlank(text[n - 1])) text[--n] = '\0';
}

// Appends a formatted piece; false once the buffer is full.
bool Append(char* buffer, size_t capacity, size_t* length, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool Append(char* buffer, size_t capacity, size_t* length, const char* format, ...) {
  if (*length >= capacity) return false;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer + *length, capacity - *length, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= capacity - *length) return false;
  *length += static_cast<size_t>(n);
  return true;
}

bool HasNoBody(uint16_t status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}
}  // namespace

bool IsHeaderSafe(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p <= 0x20 || *p == 0x7F) return false;
  return true;
}

bool IsBasicUserNameValid(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 0x20 || *p == 0x7F || *p == ':') return false;
  return true;
}

size_t FormatHttpHeader(const HttpHeaderFields& f, char* buffer, size_t capacity,
                        uint32_t contentLength) {
  if (!IsHeaderSafe(f.host) || !IsHeaderSafe(f.path) || f.host[0] == '\0') return 0;
  // The user name travels in base64, so a blank is fine; a colon would move
  // the split between name and password.
  if (f.basicAuth && !IsBasicUserNameValid(f.userName)) return 0;
  size_t n = 0;
  bool ok = f.useProxy ? Append(buffer, capacity, &n, "POST http://%s:%u%s HTTP/1.1\r\n", f.host,
                                f.portNum, f.path)
                       : Append(buffer, capacity, &n, "POST %s HTTP/1.1\r\n", f.path);
  ok = ok && Append(buffer, capacity, &n,
                    "Host: %s:%u\r\n"
                    "Cache-Control: no-cache\r\n"
                    "Pragma: no-cache\r\n"
                    "Content-Type: application/ipp\r\n"
                    "Accept: application/ipp\r\n"
                    "User-Agent: ZQ-IPPC\r\n",
                    f.host, f.portNum);
  if (ok && f.basicAuth) {
    char credentials[132];
    int c = snprintf(credentials, sizeof credentials, "%s:%s", f.userName, f.password);
    if (c < 0 || static_cast<size_t>(c) >= sizeof credentials) return 0;
    char encoded[kBase64Capacity + 1];
    size_t e = Base64Encode(encoded, kBase64Capacity, reinterpret_cast<uint8_t*>(credentials),
                            static_cast<size_t>(c));
    encoded[e] = '\0';
    ok = Append(buffer, capacity, &n, "Authorization: Basic %s\r\n", encoded);
  }
  if (ok && f.chunked) {
    ok = Append(buffer, capacity, &n, "Transfer-Encoding: chunked\r\n\r\n");
  } else if (ok) {
    ok = Append(buffer, capacity, &n, "%s: Keep-Alive\r\nContent-Length: %u\r\n\r\n",
                f.useProxy ? "Proxy-Connection" : "Connection", contentLength);
  }
  return ok ? n : 0;
}

namespace {
// The chunk's size line, "%x" and CR LF, written by hand: it is made for
// every piece of a streaming job, where a formatted print costs as much
// as the rest of the frame.
size_t FormatChunkSizeLine(uint32_t length, uint8_t* line) {
  static const char kHex[] = "0123456789abcdef";
  int digits = 1;
  while (digits < 8 && (length >> (4 * digits)) != 0) ++digits;
  for (int i = 0; i < digits; ++i) line[i] = kHex[(length >> (4 * (digits - 1 - i))) & 0xF];
  line[digits] = '\r';
  line[digits + 1] = '\n';
  return static_cast<size_t>(digits) + 2;
}
}  // namespace

size_t ChunkFrameOverhead(uint32_t length) {
  uint8_t line[16];
  return FormatChunkSizeLine(length, line) + 2;
}

size_t FormatChunkFrame(uint8_t* output, size_t capacity, const uint8_t* data, uint32_t length) {
  uint8_t line[16];
  size_t n = FormatChunkSizeLine(length, line);
  if (capacity < n + 2 || capacity - (n + 2) < length) return 0;
  memcpy(output, line, n);
  memcpy(output + n, data, length);
  size_t total = n + length;
  output[total++] = '\r';
  output[total++] = '\n';
  return total;
}

int ReadHttpLine(uint8_t* buffer, char* line, uint32_t searchStart, uint32_t* fill,
                 uint32_t capacity) {
  if (*fill <= searchStart) return -1;
  uint32_t lf = searchStart;
  while (lf < *fill && buffer[lf] != '\n') ++lf;
  if (lf == *fill || lf == 0 || buffer[lf - 1] != '\r') return -1;
  uint32_t length = lf - 1;
  uint32_t copied = length < capacity - 1 ? length : capacity - 1;
  memcpy(line, buffer, copied);
  line[copied] = '\0';
  memmove(buffer, buffer + lf + 1, *fill - (lf + 1));
  *fill -= lf + 1;
  return static_cast<int>(copied);
}

int ParseHttpHeaders(uint8_t* buffer, uint32_t* fill, HttpResponseState* state) {
  char* line = static_cast<char*>(malloc(*fill + 1));
  if (!line) return -1;
  int result = 0;
  for (;;) {
    int n = ReadHttpLine(buffer, line, 0, fill, *fill + 1);
    if (n < 0) break;
    if (n == 0) {
      if (state->status != 0) {
        result = 1;
        break;
      }
      continue;
    }
    if (state->status == 0) {
      // "HTTP/1.1 200 OK": three digits behind the first space
      const char* space = strchr(line, ' ');
      uint32_t status = 0;
      if (!space || strlen(space + 1) < 3) {
        result = -1;
        break;
      }
      char digits[4] = {space[1], space[2], space[3], '\0'};
      if (!ParseDigits(digits, 10, 999, &status) || status < 100) {
        result = -1;
        break;
      }
      state->status = static_cast<uint16_t>(status);
      continue;
    }
    char* colon = strchr(line, ':');
    if (!colon) continue;
    *colon = '\0';
    char* value = colon + 1;
    while (IsBlank(*value)) ++value;
    TrimTrailingBlanks(value);
    if (SameTextNoCase(line, "Transfer-Encoding") && SameTextNoCase(value, "chunked")) {
      state->chunked = 1;
      state->chunkStep = CHUNK_SIZE_LINE;
      state->chunkSize = 0;
    } else if (SameTextNoCase(line, "Content-Length")) {
      // A body that cannot fit the receive buffer is refused at once.
      if (!ParseDigits(value, 10, kMaxHttpLength, &state->contentLength)) {
        result = -1;
        break;
      }
      state->chunked = 0;
      state->hasContentLength = 1;
    }
  }
  free(line);
  return result;
}

namespace {
// Takes the next chunk-size line. 1 taken, 0 not complete yet, -1 broken.
int TakeChunkSize(HttpResponseState* state, uint8_t* buffer, uint32_t* fill) {
  char line[kChunkSizeLine];
  int n = ReadHttpLine(buffer, line, 0, fill, sizeof line);
  if (n < 0) {
    // a size line longer than any real one, or a bare LF, will never do
    bool bareLf = memchr(buffer, '\n', *fill) != nullptr;
    return (*fill >= kChunkSizeLine || bareLf) ? -1 : 0;
  }
  if (static_cast<uint32_t>(n) >= kChunkSizeLine - 1) return -1;
  char* extension = strchr(line, ';');  // chunk extensions carry nothing we use
  if (extension) *extension = '\0';
  TrimTrailingBlanks(line);
  if (line[0] == '\0' || !ParseDigits(line, 16, 0xFFFFFFFFu, &state->chunkSize)) return -1;
  state->lastChunk = state->chunkSize == 0;
  state->chunkStep = state->lastChunk ? CHUNK_END : CHUNK_DATA;
  return 1;
}
}  // namespace

int ReadHttpBody(HttpResponseState* state, uint8_t* buffer, uint32_t* fill, uint8_t* body,
                 uint32_t* bodyLength, uint32_t bodyCapacity, bool peerClosed) {
  if (!state->chunked) {
    if (HasNoBody(state->status)) return 1;
    if (state->hasContentLength) {
      if (*fill >= state->contentLength) return 1;
      return peerClosed ? -1 : 0;
    }
    // neither length nor chunks: the body ends with the connection
    return peerClosed ? 1 : 0;
  }
  for (;;) {
    switch (state->chunkStep) {
      case CHUNK_SIZE_LINE: {
        if (*fill == 0) return peerClosed ? -1 : 0;
        int r = TakeChunkSize(state, buffer, fill);
        if (r <= 0) return r < 0 || peerClosed ? -1 : 0;
        break;
      }
      case CHUNK_DATA: {
        // Data is taken as it arrives, so a chunk larger than the buffer
        // still passes; what does not fit the body is dropped.
        uint32_t n = state->chunkSize < *fill ? state->chunkSize : *fill;
        if (n == 0) return peerClosed ? -1 : 0;
        uint32_t room = bodyCapacity - *bodyLength;
        uint32_t kept = n < room ? n : room;
        memcpy(body + *bodyLength, buffer, kept);
        *bodyLength += kept;
        memmove(buffer, buffer + n, *fill - n);
        *fill -= n;
        state->chunkSize -= n;
        if (state->chunkSize == 0) state->chunkStep = CHUNK_END;
        break;
      }
      case CHUNK_END: {
        if (state->lastChunk) {
          // the trailer lines, up to the empty line that ends the body
          char line[kChunkSizeLine];
          int n = ReadHttpLine(buffer, line, 0, fill, sizeof line);
          if (n < 0) {
            bool bareLf = memchr(buffer, '\n', *fill) != nullptr;
            if (bareLf || peerClosed || *fill >= kHttpBufferSize) return -1;
            return 0;
          }
          if (n == 0) return 1;
          break;
        }
        // the CR LF behind the data may come in a later receive
        if (*fill < 2) return peerClosed ? -1 : 0;
        if (buffer[0] != '\r' || buffer[1] != '\n') return -1;
        memmove(buffer, buffer + 2, *fill - 2);
        *fill -= 2;
        state->chunkStep = CHUNK_SIZE_LINE;
        break;
      }
      default:
        return -1;
    }
  }
}

void ResetHttpResponse(HttpResponseReader* reader) {
  memset(&reader->state, 0, sizeof reader->state);
  reader->headerComplete = false;
  reader->fill = 0;
  reader->bodyLength = 0;
}

uint32_t HttpReceiveRoom(const HttpResponseReader* reader) {
  return kHttpBufferSize - reader->fill;
}

int AdvanceHttpResponse(HttpResponseReader* reader, uint32_t received, bool peerClosed) {
  if (received > HttpReceiveRoom(reader)) return kHttpBroken;
  reader->fill += received;
  for (;;) {
    if (!reader->headerComplete) {
      int r = ParseHttpHeaders(reader->buffer, &reader->fill, &reader->state);
      if (r < 0) return kHttpBroken;
      if (r == 0) return (peerClosed || HttpReceiveRoom(reader) == 0) ? kHttpBroken : kHttpMore;
      reader->headerComplete = true;
    }
    if (reader->state.status >= 100 && reader->state.status < 200) {
      // An interim answer: what follows it in the buffer is parsed now,
      // not after the next receive.
      memset(&reader->state, 0, sizeof reader->state);
      reader->headerComplete = false;
      reader->bodyLength = 0;
      continue;
    }
    int r = ReadHttpBody(&reader->state, reader->buffer, &reader->fill, reader->body,
                         &reader->bodyLength, kHttpBufferSize, peerClosed);
    if (r != 0) return r > 0 ? kHttpComplete : kHttpBroken;
    // a full buffer that is still no whole body never will be
    return HttpReceiveRoom(reader) == 0 ? kHttpBroken : kHttpMore;
  }
}

const uint8_t* HttpBody(const HttpResponseReader* reader, uint32_t* length) {
  if (reader->state.chunked) {
    *length = reader->bodyLength;
    return reader->body;
  }
  *length = reader->fill;
  if (reader->state.hasContentLength && reader->state.contentLength < *length)
    *length = reader->state.contentLength;
  if (HasNoBody(reader->state.status)) *length = 0;
  return reader->buffer;
}
