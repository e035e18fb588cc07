// The host's own top-level window: the owner of the monitor's dialogs when
// the host runs AddPort or ConfigurePort for a user, as a spooler's user
// interface would be.
#pragma once
#include <string>

#include "monitor/win.h"

class HostWindow {
 public:
  explicit HostWindow(const char* title);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// "ERROR_CANCELLED (1223)"-style text of a last-error value.
std::string DescribeError(DWORD error);
