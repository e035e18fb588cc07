// One run of the real Add Port wizard of a loaded monitor copy: AddPort on a
// thread of its own with a host window as owner, and the steps a user takes.
#pragma once
#include <string>

#include "host/host_window.h"
#include "res/resource_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/monitor_fixture.h"

namespace wizard_test {

// A monitor that offers all four kinds of port ("SMTP" set).
inline MonitorFixtureOptions AllKindsOffered() {
  MonitorFixtureOptions options;
  options.setSmtp = true;
  options.smtp = 1;
  return options;
}

const char kMessageCaption[] = "VQ-MRD0000000000 Network Printer Error Message";

class WizardSession {
 public:
  explicit WizardSession(MonitorFixture& monitor)
      : monitor_(monitor), worker_([this] { return Run(); }) {
    frame_ = dialog_driver::WaitForDialogWithControl(IDC_WIZ_PICTURE);
  }
  HWND frame() const { return frame_; }
  // The page now shown that holds this control (name one that only the
  // wanted page has), once the frame has finished the step: buttons and
  // picture are set after the page is shown.
  HWND Page(int controlId) const {
    HWND page = dialog_driver::WaitForChildDialogWithControl(frame_, controlId);
    DWORD_PTR ignored;
    SendMessageTimeoutA(frame_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    return page;
  }
  void Next() const { dialog_driver::ClickButton(frame_, IDC_WIZ_NEXT); }
  void Back() const { dialog_driver::ClickButton(frame_, IDC_WIZ_BACK); }
  void Cancel() const { dialog_driver::ClickButton(frame_, IDCANCEL); }
  std::string NextText() const { return dialog_driver::ControlText(frame_, IDC_WIZ_NEXT); }
  bool BackEnabled() const { return dialog_driver::IsControlEnabled(frame_, IDC_WIZ_BACK); }
  // AddPort's outcome: 0 for success, else its last error; -1 while it runs.
  long long Result(DWORD timeoutMs = 10000) { return worker_.Join(timeoutMs); }
  bool Closed() { return dialog_driver::WaitUntilClosed(frame_); }

 private:
  long long Run() {
    HostWindow owner("wizard test");
    std::string name = monitor_.monitorName();
    SetLastError(0);
    BOOL ok = monitor_.table().AddPort(nullptr, owner.handle(), &name[0]);
    return ok ? 0 : static_cast<long long>(GetLastError());
  }

  MonitorFixture& monitor_;
  dialog_driver::Worker worker_;
  HWND frame_ = nullptr;
};

// Which wizard picture (100 to 103) the frame's picture area shows, by
// comparing its pixels with the bitmap resources; 0 for none. Waits up to
// timeoutMs for `expected` to appear.
int ShownPicture(HWND frame, HMODULE module, int expected, DWORD timeoutMs = 3000);

// Lists the device at this loopback address as the only broadcast address
// of the monitor in `folder`, so that the search reaches it.
bool ListForSearch(const std::string& folder, const char* address);
// Presses the page's Search button, waits for the printer search to list a
// device, chooses the first one and presses OK. False when no search came
// up, nothing was found or the search did not close.
bool ChooseFirstFoundDevice(HWND page, int searchButton);
// The same for the device at this address (null: the first row), waiting
// up to waitMs for it. With searchShown the search stays open with the row
// selected (*searchShown is its window) for the caller to look at and close.
bool ChooseFoundDevice(HWND page, int searchButton, const char* address, DWORD waitMs,
                       HWND* searchShown = nullptr);

// The window with the keyboard focus on the thread of `window`, once it is
// `expected` or timeoutMs have passed (the dialog's thread moves the focus
// only after its message box has gone).
HWND WaitForFocus(HWND window, HWND expected, DWORD timeoutMs = 3000);

// The text of the message box now shown, answered with OK.
std::string AnswerMessage(DWORD timeoutMs = 5000);

// The system's Internet proxy setting that the IPP pages offer and use;
// server null: no value. A test that walks the IPP pages sets the one it
// expects: the prefix it runs in may carry another test's.
void SetSystemProxy(DWORD enable, const char* server);

}  // namespace wizard_test
