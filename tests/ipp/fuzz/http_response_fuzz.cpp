// The response reader on arbitrary bytes arriving in arbitrary pieces: the
// first byte picks the piece size, the rest is what the printer sends,
// followed by the printer closing the connection. A complete body goes on
// to the IPP decoder, as in the monitor.
#include <stdlib.h>
#include <string.h>

#include "ipp/http_framing.h"
#include "ipp/ipp_decoding.h"
#include "tests/ipp/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t piece = data[0] ? data[0] : 4096;
  ++data;
  --size;
  static HttpResponseReader reader;
  ResetHttpResponse(&reader);
  int result = kHttpMore;
  while (result == kHttpMore) {
    size_t room = HttpReceiveRoom(&reader);
    size_t n = size < piece ? size : piece;
    if (n > room) n = room;
    bool closed = n == 0;
    memcpy(reader.buffer + reader.fill, data, n);
    data += n;
    size -= n;
    result = AdvanceHttpResponse(&reader, static_cast<uint32_t>(n), closed);
    if (reader.fill > kHttpBufferSize || reader.bodyLength > kHttpBufferSize) abort();
    if (closed) break;
  }
  if (result == kHttpComplete) {
    uint32_t length = 0;
    const uint8_t* body = HttpBody(&reader, &length);
    if (length > kHttpBufferSize) abort();
    char model[32];
    IppResponseResult r = {};
    r.makeAndModel = model;
    r.makeAndModelCapacity = sizeof model;
    DecodeIppResponse(&r, body, length, FuzzConvertText);
  }
  return 0;
}
