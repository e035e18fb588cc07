// A text converter for the fuzz targets: the pure UTF-8 path of the
// monitor's own, without the Win32 code pages.
#pragma once
#include <string.h>

#include "ipp/ipp_encoding.h"

inline size_t FuzzConvertText(char* output, size_t capacity, const uint8_t* text, size_t length,
                              uint32_t code) {
  if (capacity == 0) return 0;
  if (code != IPP_CS_UTF8) {
    size_t n = length < capacity - 1 ? length : capacity - 1;
    memcpy(output, text, n);
    output[n] = '\0';
    return n;
  }
  uint16_t wide[65536];
  size_t units = Utf8ToUtf16(wide, sizeof wide / sizeof wide[0], text, length);
  return Utf16ToUtf8(output, capacity, wide, units, nullptr);
}
