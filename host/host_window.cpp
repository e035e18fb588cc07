#include "host/host_window.h"

#include <stdio.h>

namespace {
const char kClassName[] = "SpoolhostWindow";

bool RegisterHostClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  registered = RegisterClassA(&windowClass) != 0;
  return registered;
}
}  // namespace

HostWindow::HostWindow(const char* title) {
  // Not shown: it only owns the dialogs, which centre themselves.
  if (RegisterHostClass())
    window_ = CreateWindowExA(0, kClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 400, 300, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
}

HostWindow::~HostWindow() {
  if (window_) DestroyWindow(window_);
}

std::string DescribeError(DWORD error) {
  static const struct { DWORD code; const char* name; } kNames[] = {
      {ERROR_CANCELLED, "ERROR_CANCELLED"},
      {ERROR_NOT_SUPPORTED, "ERROR_NOT_SUPPORTED"},
      {ERROR_UNKNOWN_PORT, "ERROR_UNKNOWN_PORT"},
      {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
  };
  char text[64];
  for (const auto& n : kNames)
    if (n.code == error) {
      snprintf(text, sizeof text, "%s (%lu)", n.name, static_cast<unsigned long>(error));
      return text;
    }
  snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
  return text;
}
