#include "ipp/ipp_text.h"

#include <stdlib.h>
#include <string.h>

#include "ipp/ipp_encoding.h"
#include "monitor/win.h"

namespace {
// Code pages of the charsets that only Windows can convert.
UINT CodePageOf(uint32_t code) {
  switch (code) {
    case IPP_CS_ISO_2022_JP: return 50220;
    case IPP_CS_SHIFT_JIS: return 932;
    case IPP_CS_EUC_JP: return 51932;
    default: return 0;
  }
}

// UTF-16 into the ANSI code page, one character at a time so that a text
// too long for the output is cut between characters, never inside one.
size_t WideToLocal(char* output, size_t capacity, const WCHAR* wide, size_t count) {
  if (capacity == 0) return 0;
  size_t written = 0;
  for (size_t i = 0; i < count;) {
    int units = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < count) ? 2 : 1;
    char piece[16];
    int n = WideCharToMultiByte(CP_ACP, 0, wide + i, units, piece, sizeof piece, nullptr,
                                nullptr);
    if (n <= 0) n = 0;
    if (static_cast<size_t>(n) > capacity - 1 - written) break;
    memcpy(output + written, piece, static_cast<size_t>(n));
    written += static_cast<size_t>(n);
    i += static_cast<size_t>(units);
  }
  output[written] = '\0';
  return written;
}
}  // namespace

size_t LocalToUtf8(char* output, size_t* capacity, const char* text, uint32_t code) {
  if (code == IPP_CS_US_ASCII || code == IPP_CS_SHIFT_JIS) {
    size_t n = strlen(text);
    if (!output || *capacity <= n) {
      *capacity = n + 1;
      return 0;
    }
    memcpy(output, text, n + 1);
    return n;
  }
  if (code != IPP_CS_UTF8) return 0;
  int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (count <= 0) count = 1;
  WCHAR* wide = static_cast<WCHAR*>(malloc(sizeof(WCHAR) * static_cast<size_t>(count)));
  if (!wide) return 0;
  count = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, count);
  size_t units = count > 0 ? static_cast<size_t>(count) - 1 : 0;
  size_t needed = 0;
  size_t written = 0;
  if (output && *capacity > 0) {
    memset(output, 0, *capacity);
    written = Utf16ToUtf8(output, *capacity, reinterpret_cast<uint16_t*>(wide), units, &needed);
  } else {
    Utf16ToUtf8(nullptr, 0, reinterpret_cast<uint16_t*>(wide), units, &needed);
  }
  free(wide);
  if (needed + 1 > *capacity || !output) *capacity = needed + 1;
  return written;
}

size_t Utf8ToLocal(char* output, size_t capacity, const uint8_t* text, size_t length,
                   uint32_t code) {
  if (capacity == 0) return 0;
  output[0] = '\0';
  if (code == IPP_CS_US_ASCII) {
    size_t n = length < capacity - 1 ? length : capacity - 1;
    memcpy(output, text, n);
    output[n] = '\0';
    return strlen(output);
  }
  // every charset gives at most one UTF-16 unit per byte
  WCHAR* wide = static_cast<WCHAR*>(malloc(sizeof(WCHAR) * (length + 1)));
  if (!wide) return 0;
  size_t count = 0;
  if (code == IPP_CS_UTF8) {
    count = Utf8ToUtf16(reinterpret_cast<uint16_t*>(wide), length, text, length);
  } else if (code == IPP_CS_UCS2) {
    // big-endian 16-bit units on the wire
    for (size_t i = 0; i + 1 < length; i += 2)
      wide[count++] = static_cast<WCHAR>((text[i] << 8) | text[i + 1]);
  } else if (UINT page = CodePageOf(code)) {
    int n = length == 0 ? 0
                        : MultiByteToWideChar(page, 0, reinterpret_cast<const char*>(text),
                                              static_cast<int>(length), wide,
                                              static_cast<int>(length));
    count = n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t written = WideToLocal(output, capacity, wide, count);
  free(wide);
  return written;
}
