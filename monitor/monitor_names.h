// The monitor's name, its registry paths and its module, fixed at load.
#pragma once
#include "monitor/win.h"

extern const char kProductName[];  // "VQ-MRD0000000000 Network Printer"
extern const char kMonitorsRoot[];  // "System\CurrentControlSet\Control\Print\Monitors"

// The module that holds this code (the DLL; the program when linked in).
HMODULE MonitorModule();
void SetMonitorModule(HMODULE module);

// Builds the monitor name and the key paths from the module's file name.
void BuildMonitorNames();
const char* MonitorName();  // e.g. "ZOR Network Printer Port"
const char* MonitorKey();
const char* PortsKey();

// "InstallPath" of the monitor key (no terminator guarantees from the
// registry: always terminated here). False when it cannot be read.
bool ReadInstallPath(char* path, size_t cap);
