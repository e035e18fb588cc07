// Loads a monitor DLL and holds its entry-point table.
#pragma once
#include <string>
#include "monitor/monitor_table.h"
#include "monitor/spooler_calls.h"

class MonitorLoader {
 public:
  MonitorLoader() = default;
  ~MonitorLoader();
  MonitorLoader(const MonitorLoader&) = delete;
  MonitorLoader& operator=(const MonitorLoader&) = delete;

  // Loads the DLL, hands it the spooler calls (null: the system's), and
  // calls InitializeMonitorEx. The last error is kept in error().
  bool Load(const std::string& dllPath, const SpoolerCalls* calls);
  void Unload();

  const MonitorTable& table() const { return table_; }
  HMODULE module() const { return module_; }
  const std::string& error() const { return error_; }

 private:
  HMODULE module_ = nullptr;
  MonitorTable table_{};
  std::string error_;
};
