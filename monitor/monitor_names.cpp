#include "monitor/monitor_names.h"

#include <string.h>

#include "monitor/bounded_text.h"

const char kProductName[] = "VQ-MRD0000000000 Network Printer";
const char kMonitorsRoot[] = "System\\CurrentControlSet\\Control\\Print\\Monitors";

namespace {
const char kNameSuffix[] = " Network Printer Port";
// The file name's stem is cut to this many characters, so the monitor name
// and every key path built from it stay well inside registry limits.
const size_t kMaxStem = 64;

HMODULE g_module;
char g_monitorName[kMaxStem + sizeof(kNameSuffix)];
char g_monitorKey[sizeof(kMonitorsRoot) + sizeof(g_monitorName) + 1];
char g_portsKey[sizeof(g_monitorKey) + 8];
}  // namespace

HMODULE MonitorModule() { return g_module ? g_module : GetModuleHandleA(nullptr); }
void SetMonitorModule(HMODULE module) { g_module = module; }

void BuildMonitorNames() {
  char path[MAX_PATH + 1] = "";
  DWORD n = GetModuleFileNameA(MonitorModule(), path, MAX_PATH);
  path[n < MAX_PATH ? n : MAX_PATH] = '\0';
  // A path without a backslash is all file name.
  const char* file = strrchr(path, '\\');
  file = file ? file + 1 : path;
  size_t length = strlen(file);
  size_t stem = length > 7 ? length - 7 : 0;  // drop "MON.DLL"
  if (stem > kMaxStem) stem = kMaxStem;
  memcpy(g_monitorName, file, stem);
  g_monitorName[stem] = '\0';
  AppendText(g_monitorName, kNameSuffix);
  FormatText(g_monitorKey, sizeof g_monitorKey, "%s\\%s", kMonitorsRoot, g_monitorName);
  FormatText(g_portsKey, sizeof g_portsKey, "%s\\%s\\Ports", kMonitorsRoot, g_monitorName);
}

const char* MonitorName() { return g_monitorName; }
const char* MonitorKey() { return g_monitorKey; }
const char* PortsKey() { return g_portsKey; }

bool ReadInstallPath(char* path, size_t cap) {
  if (cap == 0) return false;
  path[0] = '\0';
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, g_monitorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD size = static_cast<DWORD>(cap - 1), type = 0;
  LONG rc = RegQueryValueExA(key, "InstallPath", nullptr, &type,
                             reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    path[0] = '\0';
    return false;
  }
  path[size < cap ? size : cap - 1] = '\0';
  return true;
}
