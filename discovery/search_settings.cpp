#include "discovery/search_settings.h"

#include <string.h>

#include "monitor/bounded_text.h"
#include "monitor/monitor_names.h"
#include "monitor/win.h"

namespace {
const int kDefaultWidths[kResultColumns] = {110, 110, 138};
// A stored width beyond this is no width a list could show.
const int kMaxColumnWidth = 32767;

void ColumnValueName(int column, char name[16]) { FormatText(name, 16, "Column%02d", column); }
}  // namespace

void ReadModelFilter(ModelFilter* filter) {
  filter->count = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (int number = 1; number <= kMaxModelFilters; ++number) {
    char name[24];
    FormatText(name, sizeof name, "SearchModel_%d", number);
    // Values are at most 64 bytes; a longer one is read in part and cut.
    char value[256];
    DWORD size = sizeof value - 1, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (rc == ERROR_FILE_NOT_FOUND) break;
    if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    filter->Add(value);
  }
  RegCloseKey(key);
}

void ReadColumnWidths(int widths[kResultColumns]) {
  memcpy(widths, kDefaultWidths, sizeof kDefaultWidths);
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (int column = 0; column < kResultColumns; ++column) {
    char name[16];
    ColumnValueName(column, name);
    BYTE data[4];
    DWORD size = sizeof data, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || size != 4)
      continue;
    int32_t width = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                         static_cast<uint32_t>(data[3]) << 24);
    if (width >= 0 && width <= kMaxColumnWidth) widths[column] = width;
  }
  RegCloseKey(key);
}

void WriteColumnWidths(const int widths[kResultColumns]) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  for (int column = 0; column < kResultColumns; ++column) {
    char name[16];
    ColumnValueName(column, name);
    uint32_t w = static_cast<uint32_t>(widths[column]);
    BYTE data[4] = {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8), static_cast<BYTE>(w >> 16),
                    static_cast<BYTE>(w >> 24)};
    RegSetValueExA(key, name, 0, REG_BINARY, data, sizeof data);
  }
  RegCloseKey(key);
}
