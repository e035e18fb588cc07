#include "monitor/printer_url.h"

#include <string.h>

#include "monitor/port_settings.h"

namespace {
const uint32_t kBadNumber = 0xFFFFFFFF;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SameTextNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
    if (x != y) return false;
  }
  return *a == *b;
}
}  // namespace

uint32_t ParseNumber(const char* text, int base) {
  if (base < 1) return kBadNumber;
  uint32_t value = 0;
  for (; *text; ++text) {
    int digit = DigitValue(*text);
    if (digit < 0) return kBadNumber;
    if (digit >= base) break;
    // A number past 32 bits is no number: wrapped, it would name another
    // port or length.
    uint64_t next = static_cast<uint64_t>(value) * static_cast<uint32_t>(base) +
                    static_cast<uint32_t>(digit);
    if (next >= kBadNumber) return kBadNumber;
    value = static_cast<uint32_t>(next);
  }
  return value;
}

bool ParsePrinterUrl(IppSettings* ipp) {
  ipp->Host[0] = '\0';
  ipp->Path[0] = '\0';
  const char* url = ipp->URL;
  const char* end = url + strnlen(url, sizeof ipp->URL);
  // The URL's host and path end up in the request line and Host header: a
  // blank or control character there would change the request.
  for (const char* c = url; c < end; ++c)
    if (static_cast<unsigned char>(*c) <= 0x20 || *c == 0x7F) return false;

  // The scheme: at most seven characters, or up to the two after a colon.
  char scheme[10] = "";
  size_t n = 0;
  const char* p = url;
  while (p < end && n < 7) {
    char c = *p++;
    scheme[n++] = c;
    if (c == ':') {
      for (int i = 0; i < 2 && p < end; ++i) scheme[n++] = *p++;
      break;
    }
  }
  scheme[n] = '\0';
  uint32_t port;
  if (SameTextNoCase(scheme, "http://")) {
    port = 80;
  } else if (SameTextNoCase(scheme, "ipp://")) {
    port = 631;
  } else {
    return false;
  }

  // The host, up to the first "/"; the rest is the path.
  char host[sizeof ipp->Host];
  size_t h = 0;
  while (p < end && *p != '/' && h < sizeof host - 1) host[h++] = *p++;
  host[h] = '\0';
  if (h == 0) return false;
  if (p < end && *p != '/') return false;  // longer than the host field
  const char* path = p;
  size_t pathLength = static_cast<size_t>(end - path);
  // A cut path would print to another queue: refuse it instead.
  if (pathLength >= sizeof ipp->Path) return false;

  char* colon = strchr(host, ':');
  if (colon) {
    *colon = '\0';
    port = ParseNumber(colon + 1, 10);
    if (port == 0 || port == kBadNumber || port > 65535) return false;
    if (colon == host) return false;
  }

  memcpy(ipp->Host, host, strlen(host) + 1);
  if (pathLength) {
    memcpy(ipp->Path, path, pathLength);
    ipp->Path[pathLength] = '\0';
  } else {
    ipp->Path[0] = '/';
    ipp->Path[1] = '\0';
  }
  ipp->PortNum = port;
  return true;
}
