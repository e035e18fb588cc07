#include "tests/wizard/wizard_session.h"

#include "discovery/broadcast_list.h"
#include "tests/support/printer_sim.h"
// After the Win32 declarations it builds on.
#include <commctrl.h>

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

bool ChooseFirstFoundDevice(HWND page, int searchButton) {
  dialog_driver::ClickButton(page, searchButton);
  HWND search = dialog_driver::WaitForDialogWithControl(IDC_SEARCH_LIST);
  if (!search) return false;
  HWND devices = GetDlgItem(search, IDC_SEARCH_LIST);
  for (DWORD start = GetTickCount();
       SendMessageA(devices, LVM_GETITEMCOUNT, 0, 0) < 1 && GetTickCount() - start < 5000;)
    Sleep(20);
  bool found = SendMessageA(devices, LVM_GETITEMCOUNT, 0, 0) >= 1;
  if (found)
    ListView_SetItemState(devices, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  dialog_driver::ClickButton(search, found ? IDOK : IDCANCEL);
  return dialog_driver::WaitUntilClosed(search) && found;
}

HWND WaitForFocus(HWND window, HWND expected, DWORD timeoutMs) {
  HWND focus = dialog_driver::FocusedWindow(window);
  for (DWORD start = GetTickCount(); focus != expected && GetTickCount() - start < timeoutMs;) {
    Sleep(20);
    focus = dialog_driver::FocusedWindow(window);
  }
  return focus;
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
