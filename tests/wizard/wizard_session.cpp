#include "tests/wizard/wizard_session.h"

#include "discovery/broadcast_list.h"
#include "tests/support/printer_sim.h"
// After the Win32 declarations it builds on.
#include <commctrl.h>
#include <string.h>

namespace wizard_test {

namespace {

int MatchingSamples(HDC shown, const RECT& area, HDC picture) {
  int hits = 0;
  for (int y = 8; y < 210; y += 20)
    for (int x = 8; x < 132; x += 20)
      if (GetPixel(shown, area.left + x, area.top + y) == GetPixel(picture, x, y)) ++hits;
  return hits;
}

int PictureNow(HWND frame, HMODULE module) {
  const int samples = 11 * 7;
  RECT area = dialog_driver::ControlRect(frame, IDC_WIZ_PICTURE);
  HDC shown = GetDC(frame);
  int best = 0, bestHits = 0;
  for (int id = IDB_WIZARD_TYPE; id <= IDB_WIZARD_LETTER; ++id) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) continue;
    HDC memory = CreateCompatibleDC(shown);
    HGDIOBJ old = SelectObject(memory, bitmap);
    int hits = MatchingSamples(shown, area, memory);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    if (hits > bestHits) best = id, bestHits = hits;
  }
  ReleaseDC(frame, shown);
  return bestHits * 10 >= samples * 9 ? best : 0;
}

}  // namespace

int ShownPicture(HWND frame, HMODULE module, int expected, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    int shown = PictureNow(frame, module);
    if (shown == expected || GetTickCount() - start >= timeoutMs) return shown;
    Sleep(50);
  }
}

bool ListForSearch(const std::string& folder, const char* address) {
  BroadcastList list = {{static_cast<uint32_t>(LoopbackListEntry(address))}, 1};
  return WriteBroadcastList((folder + "\\" + kBroadcastIni).c_str(), list);
}

namespace {
// The row of the device at this address, or the first row when address is
// null; -1 while there is none.
int FoundRow(HWND devices, const char* address) {
  if (!address) return SendMessageA(devices, LVM_GETITEMCOUNT, 0, 0) >= 1 ? 0 : -1;
  LVFINDINFOA find = {};
  find.flags = LVFI_STRING;
  find.psz = address;
  return static_cast<int>(SendMessageA(devices, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(&find)));
}
}  // namespace

bool ChooseFoundDevice(HWND page, int searchButton, const char* address, DWORD waitMs,
                       HWND* searchShown) {
  dialog_driver::ClickButton(page, searchButton);
  HWND search = dialog_driver::WaitForDialogWithControl(IDC_SEARCH_LIST);
  if (!search) return false;
  HWND devices = GetDlgItem(search, IDC_SEARCH_LIST);
  for (DWORD start = GetTickCount(); FoundRow(devices, address) < 0 && GetTickCount() - start < waitMs;)
    Sleep(20);
  if (address) Sleep(1000);  // what the answers left out comes in follow-ups
  if (searchShown) *searchShown = search;
  int row = FoundRow(devices, address);
  if (row >= 0)
    ListView_SetItemState(devices, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (searchShown) return row >= 0;  // the caller looks at the list, then closes it
  dialog_driver::ClickButton(search, row >= 0 ? IDOK : IDCANCEL);
  return dialog_driver::WaitUntilClosed(search) && row >= 0;
}

bool ChooseFirstFoundDevice(HWND page, int searchButton) {
  return ChooseFoundDevice(page, searchButton, nullptr, 5000);
}

HWND WaitForFocus(HWND window, HWND expected, DWORD timeoutMs) {
  HWND focus = dialog_driver::FocusedWindow(window);
  for (DWORD start = GetTickCount(); focus != expected && GetTickCount() - start < timeoutMs;) {
    Sleep(20);
    focus = dialog_driver::FocusedWindow(window);
  }
  return focus;
}

void SetSystemProxy(DWORD enable, const char* server) {
  static const char kInternetSettings[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                 sizeof enable);
  if (server)
    RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server),
                   static_cast<DWORD>(strlen(server) + 1));
  else
    RegDeleteValueA(key, "ProxyServer");
  RegCloseKey(key);
}

std::string AnswerMessage(DWORD timeoutMs) {
  HWND box = dialog_driver::WaitForDialog(kMessageCaption, timeoutMs);
  if (!box) return "(no message box)";
  std::string text = dialog_driver::MessageText(box);
  dialog_driver::ClickButton(box, IDOK);
  dialog_driver::WaitUntilClosed(box);
  return text;
}

}  // namespace wizard_test
