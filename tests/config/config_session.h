// One run of a port's configuration dialog: ConfigurePort of a loaded
// monitor copy on a thread of its own, owned by a host window, with the
// registry reads and message answers the tests share.
#pragma once
#include <string>

#include "host/host_window.h"
#include "monitor/win.h"

#include <commctrl.h>

#include "res/resource_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/monitor_fixture.h"

namespace config_test {

class ConfigSession {
 public:
  // Waits for the dialog that holds `controlId` (the time-out field, the
  // IPP tab control, ...).
  ConfigSession(MonitorFixture& monitor, const std::string& port, int controlId)
      : monitor_(monitor), port_(port), worker_([this] { return Run(); }) {
    dialog_ = dialog_driver::WaitForDialogWithControl(controlId);
  }
  HWND dialog() const { return dialog_; }
  // The tab page now shown that holds this control.
  HWND Page(int controlId) const {
    return dialog_driver::WaitForChildDialogWithControl(dialog_, controlId);
  }
  // ConfigurePort's outcome: 0 for success, else its last error; -1 while it runs.
  long long Result(DWORD timeoutMs = 10000) { return worker_.Join(timeoutMs); }

 private:
  long long Run() {
    HostWindow owner("configuration test");
    std::string name = port_;
    SetLastError(0);
    BOOL ok = monitor_.table().ConfigurePort(nullptr, owner.handle(), &name[0]);
    return ok ? 0 : static_cast<long long>(GetLastError());
  }

  MonitorFixture& monitor_;
  std::string port_;
  dialog_driver::Worker worker_;
  HWND dialog_ = nullptr;
};

// A click on a tab of the dialog's tab control, as the user makes it: the
// frame's notifications run, and it may refuse the change.
inline void ClickTab(HWND dialog, int index) {
  HWND tabs = GetDlgItem(dialog, IDC_CONFIG_TABS);
  RECT item = {};
  SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
  LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(tabs, WM_LBUTTONUP, 0, at);
}

// Polls until the dialog's thread has done what was asked of it by a posted
// click: true once `done` holds, false after timeoutMs.
template <typename Condition>
bool Eventually(Condition done, DWORD timeoutMs = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// The text of the message box now shown, answered with OK.
inline std::string AnswerMessageBox(DWORD timeoutMs = 5000) {
  HWND box = dialog_driver::WaitForDialogWithControl(0xFFFF, timeoutMs);
  if (!box) return "(no message box)";
  std::string text = dialog_driver::MessageText(box);
  dialog_driver::ClickButton(box, IDOK);
  dialog_driver::WaitUntilClosed(box);
  return text;
}

}  // namespace config_test
