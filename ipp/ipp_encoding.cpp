#include "ipp/ipp_encoding.h"

#include <string.h>

namespace {
bool Put(IppWriter* w, const void* bytes, size_t n) {
  if (w->overflow || w->capacity - w->length < n) {
    w->overflow = true;
    return false;
  }
  memcpy(w->data + w->length, bytes, n);
  w->length += n;
  return true;
}

bool Put16(IppWriter* w, uint32_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Put(w, b, 2);
}

bool Put32(IppWriter* w, uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Put(w, b, 4);
}

bool Present(const char* text) { return text && text[0]; }

// The attributes every operation starts with, up to requesting-user-name;
// Cancel-Job's job-id goes between the two.
void WriteTarget(IppWriter* w, const IppRequestFields& f, bool withJobId) {
  WriteAttribute(w, IPP_TAG_URI, "printer-uri", f.printerUri, 0);
  if (withJobId) {
    uint8_t id[4] = {static_cast<uint8_t>(f.jobId >> 24), static_cast<uint8_t>(f.jobId >> 16),
                     static_cast<uint8_t>(f.jobId >> 8), static_cast<uint8_t>(f.jobId)};
    WriteAttribute(w, IPP_TAG_INTEGER, "job-id", id, 4);
  }
  if (Present(f.userName)) WriteAttribute(w, IPP_TAG_NAME, "requesting-user-name", f.userName, 0);
}

size_t Finish(IppWriter* w) {
  uint8_t end = IPP_TAG_END;
  Put(w, &end, 1);
  return w->overflow ? 0 : w->length;
}

void WriteUtf8(uint32_t cp, char* out, size_t* n) {
  if (cp < 0x80) {
    out[(*n)++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[(*n)++] = static_cast<char>(0xC0 | (cp >> 6));
    out[(*n)++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[(*n)++] = static_cast<char>(0xE0 | (cp >> 12));
    out[(*n)++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[(*n)++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[(*n)++] = static_cast<char>(0xF0 | (cp >> 18));
    out[(*n)++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[(*n)++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[(*n)++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

size_t PutUnit(uint16_t* out, size_t capacity, size_t n, uint32_t cp) {
  if (cp >= 0x10000) {
    if (capacity - n < 2) return n;
    cp -= 0x10000;
    out[n++] = static_cast<uint16_t>(0xD800 | (cp >> 10));
    out[n++] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
    return n;
  }
  if (n < capacity) out[n++] = static_cast<uint16_t>(cp);
  return n;
}
}  // namespace

size_t EncodeAttribute(IppWriter* w, const char* name, uint8_t tag, const void* value,
                       size_t valueLength) {
  (void)tag;  // integers and names carry their bytes unchanged, as do the strings
  size_t start = w->length;
  size_t nameLength = name ? strlen(name) : 0;
  if (valueLength == 0 && value) valueLength = strlen(static_cast<const char*>(value));
  if (nameLength > 0xFFFF || valueLength > 0xFFFF) w->overflow = true;
  Put16(w, static_cast<uint32_t>(nameLength));
  if (nameLength) Put(w, name, nameLength);
  Put16(w, static_cast<uint32_t>(valueLength));
  if (valueLength) Put(w, value, valueLength);
  return w->overflow ? 0 : w->length - start;
}

size_t WriteAttribute(IppWriter* w, uint8_t tag, const char* name, const void* value,
                      size_t valueLength) {
  if (!Put(w, &tag, 1)) return 0;
  size_t n = EncodeAttribute(w, name, tag, value, valueLength);
  return n ? n + 1 : 0;
}

size_t BeginIppRequest(IppWriter* w, uint16_t operation, uint32_t requestId, uint8_t groupTag,
                       const char* language) {
  size_t start = w->length;
  uint8_t version[2] = {1, 0};
  Put(w, version, 2);
  Put16(w, operation);
  Put32(w, requestId);
  Put(w, &groupTag, 1);
  WriteAttribute(w, IPP_TAG_CHARSET, "attributes-charset", "utf-8", 0);
  WriteAttribute(w, IPP_TAG_LANGUAGE, "attributes-natural-language", language ? language : "", 0);
  return w->overflow ? 0 : w->length - start;
}

size_t EncodeGetPrinterAttributes(const IppRequestFields& f, int query, uint8_t* buffer,
                                  size_t capacity) {
  IppWriter w = {buffer, capacity, 0, false};
  BeginIppRequest(&w, IPP_GET_PRINTER_ATTRIBUTES, f.requestId, IPP_TAG_OPERATION, f.language);
  WriteTarget(&w, f, false);
  static const char* const kQueries[3][3] = {
      {"printer-make-and-model", nullptr, nullptr},
      {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"},
      {"printer-state", "printer-state-reasons", nullptr},
  };
  if (query >= 0 && query <= 2) {
    for (int i = 0; i < 3 && kQueries[query][i]; ++i)
      WriteAttribute(&w, IPP_TAG_KEYWORD, i == 0 ? "requested-attributes" : nullptr,
                     kQueries[query][i], 0);
  }
  return Finish(&w);
}

size_t EncodePrintJob(const IppRequestFields& f, uint8_t* buffer, size_t capacity) {
  IppWriter w = {buffer, capacity, 0, false};
  BeginIppRequest(&w, IPP_PRINT_JOB, f.requestId, IPP_TAG_OPERATION, f.language);
  WriteTarget(&w, f, false);
  if (Present(f.documentName)) {
    WriteAttribute(&w, IPP_TAG_NAME, "job-name", f.documentName, 0);
    WriteAttribute(&w, IPP_TAG_NAME, "document-name", f.documentName, 0);
  }
  uint8_t jobGroup = IPP_TAG_JOB;
  Put(&w, &jobGroup, 1);
  if (f.jobSheets) WriteAttribute(&w, IPP_TAG_KEYWORD, "job-sheets", "standard", 0);
  return Finish(&w);
}

size_t EncodeCancelJob(const IppRequestFields& f, uint8_t* buffer, size_t capacity) {
  IppWriter w = {buffer, capacity, 0, false};
  BeginIppRequest(&w, IPP_CANCEL_JOB, f.requestId, IPP_TAG_OPERATION, f.language);
  WriteTarget(&w, f, true);
  return Finish(&w);
}

size_t Utf16ToUtf8(char* output, size_t capacity, const uint16_t* units, size_t count,
                   size_t* needed) {
  size_t written = 0, total = 0;
  bool full = capacity == 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    size_t n = Utf8Length(cp);
    total += n;
    if (!full && capacity - 1 - written >= n) {
      WriteUtf8(cp, output, &written);
    } else {
      full = true;  // stop at the first character that does not fit
    }
  }
  if (capacity) output[written] = '\0';
  if (needed) *needed = total;
  return written;
}

size_t Utf8ToUtf16(uint16_t* output, size_t capacity, const uint8_t* s, size_t length) {
  size_t n = 0, i = 0;
  while (i < length && n < capacity) {
    uint8_t b = s[i];
    size_t extra;
    uint32_t cp, min;
    if (b < 0x80) { extra = 0; cp = b; min = 0; }
    else if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { extra = 2; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { extra = 3; cp = b & 0x07; min = 0x10000; }
    else {
      n = PutUnit(output, capacity, n, 0xFFFD);
      ++i;
      continue;
    }
    if (length - i - 1 < extra) break;  // cut off by the end of the value
    bool good = true;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) { good = false; break; }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!good || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      n = PutUnit(output, capacity, n, 0xFFFD);
      ++i;
      continue;
    }
    size_t before = n;
    n = PutUnit(output, capacity, n, cp);
    if (n == before) break;  // a pair that no longer fits
    i += extra + 1;
  }
  return n;
}
