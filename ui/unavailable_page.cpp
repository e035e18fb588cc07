// The page that stands for the kinds of port whose own pages this build has
// not got: it says so, keeps Next disabled and leads Back to where the
// kind was chosen.
#include "monitor/port_settings.h"
#include "res/resource_ids.h"
#include "ui/ini_texts.h"
#include "ui/wizard_pages.h"
#include "ui/wizard_state.h"

namespace {

const DialogLayoutEntry kLayout[] = {
    {0, nullptr, nullptr, 0, 0, 347, 239},
    {IDC_UNAVAILABLE_TEXT, "LABEL", "STC_NOT_AVAILABLE", 5, 12, 316, 90},
};

void SetNextEnabled(bool enabled) {
  HWND frame = Wizard().frame;
  if (frame) EnableWindow(GetDlgItem(frame, IDC_WIZ_NEXT), enabled);
}

int PageBefore() {
  const WizardState& w = Wizard();
  if (w.portKind == PM_IPP && !w.proxyEnabled) return PAGE_CONNECTION;
  return PAGE_TYPE;
}

}  // namespace

INT_PTR CALLBACK UnavailablePageProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      LocalizeDialog(page, Wizard().font, kLayout, 2, LAYOUT_PLACE);
      return TRUE;
    case WM_PAGE_ACTIVATE:
      SetNextEnabled(false);
      return FALSE;
    case WM_PAGE_SETFOCUS:
      if (Wizard().frame) SetFocus(GetDlgItem(Wizard().frame, IDC_WIZ_BACK));
      return FALSE;
    case WM_PAGE_BACK:
      SetNextEnabled(true);
      Wizard().pageIndex = PageBefore();
      return FALSE;
  }
  return FALSE;
}
