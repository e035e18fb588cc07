#include "ipp/ipp_text.h"

#include <stdlib.h>
#include <string.h>

#include "ipp/ipp_decoding.h"
#include "ipp/ipp_encoding.h"
#include "monitor/win.h"

namespace {
const UINT kIso2022Jp = 50220;
const UINT kShiftJis = 932;
const UINT kEucJp = 51932;
const UINT kEucJpOlder = 20932;  // where 51932 is missing

int ToWide(UINT page, const uint8_t* text, size_t length, WCHAR* wide) {
  return MultiByteToWideChar(page, 0, reinterpret_cast<const char*>(text),
                             static_cast<int>(length), wide, static_cast<int>(length));
}

// Japanese text through the system's code pages, falling back to the
// older EUC-JP table where the newer ones are not installed.
size_t JapaneseToWide(uint32_t code, const uint8_t* text, size_t length, WCHAR* wide) {
  if (length == 0) return 0;
  int n = 0;
  if (code == IPP_CS_SHIFT_JIS) {
    n = ToWide(kShiftJis, text, length, wide);
  } else if (code == IPP_CS_EUC_JP) {
    n = ToWide(kEucJp, text, length, wide);
    if (n <= 0) n = ToWide(kEucJpOlder, text, length, wide);
  } else if (code == IPP_CS_ISO_2022_JP) {
    n = ToWide(kIso2022Jp, text, length, wide);
    if (n <= 0) {
      uint8_t* euc = static_cast<uint8_t*>(malloc(2 * length));
      if (!euc) return 0;
      size_t e = Iso2022JpToEucJp(euc, 2 * length, text, length);
      // EUC-JP never takes more units than bytes, and e <= 2 * length
      WCHAR* scratch = static_cast<WCHAR*>(malloc(sizeof(WCHAR) * (e + 1)));
      if (scratch && e) {
        n = ToWide(kEucJp, euc, e, scratch);
        if (n <= 0) n = ToWide(kEucJpOlder, euc, e, scratch);
        if (n > static_cast<int>(length)) n = static_cast<int>(length);
        if (n > 0) memcpy(wide, scratch, sizeof(WCHAR) * static_cast<size_t>(n));
      }
      free(scratch);
      free(euc);
    }
  }
  return n > 0 ? static_cast<size_t>(n) : 0;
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
  } else {
    count = JapaneseToWide(code, text, length, wide);
  }
  size_t written = WideToLocal(output, capacity, wide, count);
  free(wide);
  return written;
}
