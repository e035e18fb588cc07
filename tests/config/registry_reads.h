// Reading a port's values back, for the configuration dialog tests.
#pragma once
#include <string.h>

#include <string>

#include "monitor/monitor_names.h"
#include "monitor/port.h"
#include "monitor/registry_store.h"
#include "tests/support/monitor_fixture.h"

namespace config_test {

// A port's settings as a job starting now reads them from its key: the
// monitor's own reader, linked in and pointed at the loaded copy's keys.
struct JobSettings {
  JobSettings(const MonitorFixture& monitor, const std::string& name) {
    SetMonitorModule(monitor.module());
    BuildMonitorNames();
    port.settings = &setup;
    LoadPortSettings(&port, name.c_str());
  }
  Port port = {};
  PortSetup setup = {};
};

class RegistryReads : public MonitorTest {
 protected:
  bool KeyExists(const std::string& port) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(port).c_str(), 0, KEY_READ, &key) != 0)
      return false;
    RegCloseKey(key);
    return true;
  }
  // The value's bytes as stored, or "(no key)" / "(no value)".
  std::string RegBytes(const std::string& port, const char* value) {
    char data[600];
    DWORD size = sizeof data;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(port).c_str(), 0, KEY_READ, &key) != 0)
      return "(no key)";
    LONG rc = RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == 0 ? std::string(data, size) : "(no value)";
  }
  std::string RegText(const std::string& port, const char* value) {
    std::string bytes = RegBytes(port, value);
    return bytes.substr(0, bytes.find('\0'));
  }
  DWORD RegNumber(const std::string& port, const char* value) {
    std::string bytes = RegBytes(port, value);
    if (bytes.size() != 4) return 0xFFFFFFFF;
    DWORD number;
    memcpy(&number, bytes.data(), 4);
    return number;
  }
};

}  // namespace config_test
