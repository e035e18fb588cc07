// Presses a button of a dialog another program shows, for scripts that
// drive dialogs (screenshots): press_button DIALOG_CONTROL BUTTON [WAIT_MS]
// finds the visible dialog that holds a control with the id DIALOG_CONTROL
// (whatever its caption's language), waits for it up to WAIT_MS (default
// 10000), and posts it the click of BUTTON. Exit code 0 once posted.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Search {
  int controlId;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM p) {
  Search* search = reinterpret_cast<Search*>(p);
  char className[16] = "";
  GetClassNameA(window, className, sizeof className);
  if (strcmp(className, "#32770") == 0 && IsWindowVisible(window) &&
      GetDlgItem(window, search->controlId)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Search search = {atoi(argv[1]), nullptr};
  int button = atoi(argv[2]);
  DWORD waitMs = argc > 3 ? static_cast<DWORD>(atoi(argv[3])) : 10000;
  for (DWORD start = GetTickCount(); GetTickCount() - start < waitMs; Sleep(50)) {
    search.found = nullptr;
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(search.found, button)));
      return 0;
    }
  }
  return 1;
}
