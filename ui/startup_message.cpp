#include "ui/startup_message.h"

#include "monitor/monitor_names.h"

void ShowStartupFailure(UINT stringId) {
  char text[512] = "";
  LoadStringA(MonitorModule(), stringId, text, sizeof text);
  MessageBoxA(nullptr, text, kProductName, MB_ICONINFORMATION | MB_SETFOREGROUND);
}
