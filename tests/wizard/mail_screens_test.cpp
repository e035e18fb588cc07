// Shots of the E-mail pages and the mail body editor for the documentation;
// run by script/screens (the DISABLED_ prefix keeps them out of ordinary
// test runs).
#include <gtest/gtest.h>

#include "tests/support/screenshot.h"
#include "tests/wizard/mail_wizard_session.h"

using namespace dialog_driver;
using namespace wizard_test;

namespace {

class DISABLED_ScreensMail : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override { return AllKindsOffered(); }
  void SetUp() override {
    MonitorTest::SetUp();
    screenshot::PrepareIniFolder(folder());
  }
  void Shoot(WizardSession& wizard, int controlOfPage, const char* name) {
    ASSERT_TRUE(wizard.Page(controlOfPage)) << name;
    EXPECT_TRUE(screenshot::Shoot(wizard.frame(), name)) << name;
  }
};

TEST_F(DISABLED_ScreensMail, MailPath) {
  WriteAddressBook(monitorKey(), {"sales@example.com", "archive@example.com"});
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  PressButton(wizard.Page(IDC_TYPE_EMAIL), IDC_TYPE_EMAIL);
  wizard.Next();
  HWND sender = wizard.Page(IDC_MAIL_SMTP);
  SetControlText(sender, IDC_MAIL_SMTP, "mail.example.com");
  SetControlText(sender, IDC_MAIL_NAME, "Scanner 2nd floor");
  SetControlText(sender, IDC_MAIL_FROM, "scanner@example.com");
  Shoot(wizard, IDC_MAIL_SMTP, "mail-1-sender");
  wizard.Next();
  HWND to = wizard.Page(IDC_MAIL_TO_ADD);
  ASSERT_TRUE(AddDestination(to, "office@example.com", 1));
  ASSERT_TRUE(AddDestination(to, "accounts@example.com", 2));
  Shoot(wizard, IDC_MAIL_TO_ADD, "mail-2-destinations");
  wizard.Next();
  HWND body = wizard.Page(IDC_MAIL_BODY_PRINT);
  PressButton(body, IDC_MAIL_BODY_PRINT);
  ASSERT_TRUE(WaitUntil([&] { return IsControlEnabled(body, IDC_MAIL_BODY_EDIT); }));
  Shoot(wizard, IDC_MAIL_BODY_PRINT, "mail-3-body");
  ClickButton(body, IDC_MAIL_BODY_EDIT);
  HWND editor = WaitForDialogWithControl(IDC_BODY_SUBJECT);
  ASSERT_TRUE(editor);
  SetControlText(editor, IDC_BODY_SUBJECT, "Scanned documents");
  SetControlText(editor, IDC_BODY_TEXT, "Hello,\r\n\r\nthe scanned pages are attached.");
  SetControlText(editor, IDC_BODY_SIGNATURE, "--\r\nScanner, 2nd floor");
  EXPECT_TRUE(screenshot::Shoot(editor, "mail-body-editor"));
  ClickButton(editor, IDOK);
  ASSERT_TRUE(WaitUntilClosed(editor));
  wizard.Next();
  HWND auth = wizard.Page(IDC_MAIL_AUTH_USE);
  PressButton(auth, IDC_MAIL_AUTH_USE);
  ASSERT_TRUE(WaitUntil([&] { return IsControlEnabled(auth, IDC_MAIL_AUTH_PASS); }));
  SetControlText(auth, IDC_MAIL_AUTH_ID, "scanner");
  SetControlText(auth, IDC_MAIL_AUTH_PASS, "secret");
  Shoot(wizard, IDC_MAIL_AUTH_USE, "mail-4-auth");
  wizard.Next();
  wizard.Page(IDC_NAME_LABEL);
  wizard.Next();
  Shoot(wizard, IDC_MAILF_PORT, "mail-5-finish");
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

}  // namespace
