#include "monitor/monitor_table.h"
#include "monitor/monitor_names.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetMonitorModule(instance);
  return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI InitializeMonitorEx(LPSTR, MonitorTable* table) {
  BuildMonitorNames();
  *table = MonitorTable{};
  return TRUE;
}
