// The IPP response decoder on arbitrary messages, with a make-and-model
// buffer small enough that long values must be cut.
#include <stdlib.h>
#include <string.h>

#include "ipp/ipp_decoding.h"
#include "tests/ipp/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // an exact-size copy, so reading one byte past the message is caught
  uint8_t* message = static_cast<uint8_t*>(malloc(size ? size : 1));
  memcpy(message, data, size);
  char model[24];
  memset(model, 'x', sizeof model);
  IppResponseResult r = {};
  r.makeAndModel = model;
  r.makeAndModelCapacity = sizeof model;
  DecodeIppResponse(&r, message, size, FuzzConvertText);
  if (!memchr(model, '\0', sizeof model) && model[0] != 'x') abort();
  free(message);
  return 0;
}
