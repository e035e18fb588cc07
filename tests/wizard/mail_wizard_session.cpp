#include "tests/wizard/mail_wizard_session.h"

#include <stdio.h>

using namespace dialog_driver;

namespace wizard_test {


int ListCount(HWND page, int id, bool combo) {
  return static_cast<int>(
      SendDlgItemMessageA(page, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
}

bool WaitForListCount(HWND page, int expected) {
  return WaitUntil([&] { return ListCount(page, IDC_MAIL_TO_LIST) == expected; });
}

bool AddDestination(HWND page, const std::string& address, int expected) {
  SetControlText(page, IDC_MAIL_TO_ENTRY, address.c_str());
  ClickButton(page, IDC_MAIL_TO_ADD);
  return WaitForListCount(page, expected);
}

HWND WalkToNamePage(WizardSession& wizard, const MailChoices& c) {
  PressButton(wizard.Page(IDC_TYPE_EMAIL), IDC_TYPE_EMAIL);
  wizard.Next();
  HWND sender = wizard.Page(IDC_MAIL_SMTP);
  if (!sender) return nullptr;
  SetControlText(sender, IDC_MAIL_SMTP, c.smtp);
  SetControlText(sender, IDC_MAIL_NAME, c.fromName);
  SetControlText(sender, IDC_MAIL_FROM, c.fromAddr);
  wizard.Next();
  HWND to = wizard.Page(IDC_MAIL_TO_ADD);
  if (!to) return nullptr;
  int count = 0;
  for (const std::string& address : c.to)
    if (!AddDestination(to, address, ++count)) return nullptr;
  wizard.Next();
  HWND body = wizard.Page(IDC_MAIL_BODY_PRINT);
  if (!body) return nullptr;
  if (c.printBody) {
    PressButton(body, IDC_MAIL_BODY_PRINT);
    if (!WaitUntil([&] { return IsControlEnabled(body, IDC_MAIL_BODY_PER_JOB); })) return nullptr;
    if (c.perJob) {
      PressButton(body, IDC_MAIL_BODY_PER_JOB);
      if (!WaitUntil([&] { return !IsControlEnabled(body, IDC_MAIL_BODY_EDIT); })) return nullptr;
    } else {
      ClickButton(body, IDC_MAIL_BODY_EDIT);
      HWND editor = WaitForDialogWithControl(IDC_BODY_SUBJECT);
      if (!editor) return nullptr;
      SetControlText(editor, IDC_BODY_SUBJECT, c.subject);
      SetControlText(editor, IDC_BODY_TEXT, c.body);
      ClickButton(editor, IDOK);
      if (!WaitUntilClosed(editor)) return nullptr;
    }
  }
  wizard.Next();
  HWND auth = wizard.Page(IDC_MAIL_AUTH_USE);
  if (!auth) return nullptr;
  if (c.auth) {
    PressButton(auth, IDC_MAIL_AUTH_USE);
    if (!WaitUntil([&] { return IsControlEnabled(auth, IDC_MAIL_AUTH_PASS); })) return nullptr;
    SetControlText(auth, IDC_MAIL_AUTH_ID, c.authId);
    SetControlText(auth, IDC_MAIL_AUTH_PASS, c.authPass);
  }
  wizard.Next();
  return wizard.Page(IDC_NAME_LABEL);
}

void WriteAddressBook(const std::string& monitorKey, const std::vector<std::string>& slots) {
  HKEY book;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (monitorKey + "\\AddrBook").c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &book, nullptr) != ERROR_SUCCESS)
    return;
  for (size_t i = 0; i < slots.size(); ++i) {
    char name[16];
    snprintf(name, sizeof name, "Address%03u", static_cast<unsigned>(i));
    RegSetValueExA(book, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(slots[i].data()),
                   static_cast<DWORD>(slots[i].size()));
  }
  RegCloseKey(book);
}

std::vector<std::string> ReadAddressBook(const std::string& monitorKey) {
  std::vector<std::string> slots;
  HKEY book;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (monitorKey + "\\AddrBook").c_str(), 0, KEY_READ,
                    &book) != ERROR_SUCCESS)
    return slots;
  for (unsigned i = 0;; ++i) {
    char name[16], data[512];
    snprintf(name, sizeof name, "Address%03u", i);
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(book, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) !=
        ERROR_SUCCESS)
      break;
    data[size] = '\0';
    slots.emplace_back(data);  // text read back gains a terminator
  }
  RegCloseKey(book);
  return slots;
}

}  // namespace wizard_test
