#include "tests/support/dialog_driver.h"

namespace dialog_driver {

namespace {
const DWORD kPollMs = 20;

template <typename Find>
HWND WaitVisible(Find find, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND window = find();
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(kPollMs);
  }
}
}  // namespace

HWND WaitForDialog(const char* caption, DWORD timeoutMs) {
  return WaitVisible([&] { return FindWindowA("#32770", caption); }, timeoutMs);
}

HWND WaitForDialogW(const wchar_t* caption, DWORD timeoutMs) {
  return WaitVisible([&] { return FindWindowW(L"#32770", caption); }, timeoutMs);
}

HWND FindVisibleDialog(const char* caption) {
  HWND window = FindWindowA("#32770", caption);
  return window && IsWindowVisible(window) ? window : nullptr;
}

bool WaitUntilClosed(HWND window, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

std::string ControlText(HWND dialog, int id) {
  char text[2048] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::wstring ControlTextW(HWND dialog, int id) {
  wchar_t text[2048] = L"";
  GetDlgItemTextW(dialog, id, text, 2048);
  return text;
}

std::string WindowText(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::wstring WindowTextW(HWND window) {
  wchar_t text[2048] = L"";
  GetWindowTextW(window, text, 2048);
  return text;
}

void SetControlText(HWND dialog, int id, const char* text) {
  SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void ClickButton(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool IsButtonChecked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsControlEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

bool IsControlVisible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)); }

RECT ControlRect(HWND dialog, int id) {
  RECT rect = {};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SIZE WindowSize(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

Worker::~Worker() {
  if (thread_) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  delete call_;
}

long long Worker::Join(DWORD timeoutMs) {
  if (!thread_ || WaitForSingleObject(thread_, timeoutMs) != WAIT_OBJECT_0) return -1;
  return call_->result;
}

DWORD WINAPI Worker::Run(LPVOID p) {
  CallBase* call = static_cast<CallBase*>(p);
  call->result = call->Invoke();
  return 0;
}

}  // namespace dialog_driver
