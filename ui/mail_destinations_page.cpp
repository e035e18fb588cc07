// The destinations page of an E-mail port: up to 100 addresses, offered
// from the address book.
#include <string.h>

#include "monitor/bounded_text.h"
#include "res/resource_ids.h"
#include "ui/address_book.h"
#include "ui/ini_texts.h"
#include "ui/mail_fields.h"
#include "ui/mail_pages.h"
#include "ui/wizard_pages.h"

namespace {

const DialogLayoutEntry kLayout[] = {
    {0, nullptr, nullptr, 0, 0, 347, 240},
    {IDC_MAIL_TO_EXPLANATION, "LABEL", "IDC_SETUMEI13", 5, 12, 324, 47},
    {IDC_MAIL_TO_LABEL, "LABEL", "IDC_STC_TO", 16, 60, 298, 18},
    {IDC_MAIL_TO_ENTRY, "COMBO", nullptr, 16, 80, 210, 20},
    {IDC_MAIL_TO_ADD, "BUTTON", "IDC_BTN_ADD", 236, 80, 88, 21},
    {IDC_MAIL_TO_LIST, "LIST", nullptr, 16, 108, 210, 113},
    {IDC_MAIL_TO_DELETE, "BUTTON", "IDC_BTN_DEL", 236, 108, 88, 21},
};

const int kMaxDestinations = kAddressBookSlots;  // 100

int Count(HWND page) {
  return static_cast<int>(SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_GETCOUNT, 0, 0));
}

// Entry i of the list into address (kMailAddressCap bytes); empty when the
// entry is longer than an address may be.
void ListEntry(HWND page, int i, char* address) {
  address[0] = '\0';
  if (SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_GETTEXTLEN, i, 0) >= kMailAddressCap) return;
  SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(address));
}

// Exact comparison: addresses that differ only in case are different.
bool Listed(HWND page, const char* address) {
  for (int i = 0, n = Count(page); i < n; ++i) {
    char entry[kMailAddressCap];
    ListEntry(page, i, entry);
    if (strcmp(entry, address) == 0) return true;
  }
  return false;
}

// The entry is a combo box, whose text the common refusal does not select.
void RefuseEntry(HWND page, const char* messageKey) {
  RefuseInput(page, messageKey, nullptr, IDC_MAIL_TO_ENTRY);
  SelectWholeField(page, IDC_MAIL_TO_ENTRY);
}

void PlainButton(HWND page, int id) {
  SendDlgItemMessageA(page, id, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

void Add(HWND page) {
  if (Count(page) >= kMaxDestinations) {
    RefuseEntry(page, "IDS_MAX_TO_ADDR_ERROR");
    return;
  }
  char address[kMailAddressCap];
  ReadField(page, IDC_MAIL_TO_ENTRY, address, sizeof address);
  if (!address[0]) {
    RefuseEntry(page, "IDS_INVALID_FROM_ADDR");
    return;
  }
  if (!CheckForbiddenChars(page, address, kMailAddressForbidden, IDC_MAIL_TO_ENTRY)) {
    PlainButton(page, IDC_MAIL_TO_ADD);
    return;
  }
  if (Listed(page, address)) {
    RefuseEntry(page, "IDS_EMALREADYEXISTS");
    return;
  }
  bool nothingSelected =
      SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_GETCURSEL, 0, 0) == LB_ERR;
  LRESULT at = SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(address));
  if (at < 0) return;
  if (nothingSelected) EnableWindow(GetDlgItem(page, IDC_MAIL_TO_DELETE), TRUE);
  SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_SETCURSEL, at, 0);
  SetDlgItemTextA(page, IDC_MAIL_TO_ENTRY, "");
}

void Delete(HWND page) {
  LRESULT selected = SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;
  SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_DELETESTRING, selected, 0);
  int left = Count(page);
  if (left > 0) {
    int next = selected < left ? static_cast<int>(selected) : left - 1;
    SendDlgItemMessageA(page, IDC_MAIL_TO_LIST, LB_SETCURSEL, next, 0);
    return;
  }
  EnableWindow(GetDlgItem(page, IDC_MAIL_TO_DELETE), FALSE);
  PlainButton(page, IDC_MAIL_TO_DELETE);
  SetFocus(GetDlgItem(page, IDC_MAIL_TO_ADD));
}

void Next(HWND page) {
  int count = Count(page);
  if (count == 0) {
    RefuseEntry(page, "IDS_INVALID_TO_ADDR");
    return;
  }
  // 100 addresses of 64 characters and 99 commas fill the field exactly.
  MailSettings& mail = WizardMail();
  mail.ToAddr[0] = '\0';
  for (int i = 0; i < count; ++i) {
    char address[kMailAddressCap];
    ListEntry(page, i, address);
    if (!address[0]) continue;
    if (mail.ToAddr[0]) AppendText(mail.ToAddr, ",");
    AppendText(mail.ToAddr, address);
  }
  Wizard().pageIndex = PAGE_MAIL_BODY;
}

}  // namespace

INT_PTR CALLBACK MailDestinationsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      LocalizeDialog(page, Wizard().font, kLayout, 7, LAYOUT_PLACE);
      LoadAddressBook(GetDlgItem(page, IDC_MAIL_TO_ENTRY));
      SendDlgItemMessageA(page, IDC_MAIL_TO_ENTRY, CB_LIMITTEXT, kMailAddressCap - 1, 0);
      EnableWindow(GetDlgItem(page, IDC_MAIL_TO_DELETE), FALSE);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDC_MAIL_TO_ADD) Add(page);
      if (LOWORD(wParam) == IDC_MAIL_TO_DELETE) Delete(page);
      return FALSE;
    case WM_PAGE_SETFOCUS:
      SelectWholeField(page, IDC_MAIL_TO_ENTRY);
      return FALSE;
    case WM_PAGE_NEXT:
      Next(page);
      return FALSE;
    case WM_PAGE_BACK:
      Wizard().pageIndex = PAGE_MAIL_SENDER;
      return FALSE;
  }
  return FALSE;
}
