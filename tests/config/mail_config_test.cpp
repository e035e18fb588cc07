// The E-mail port's tabbed dialog through ConfigurePort: destinations,
// divided sending and SMTP authentication reach the key and what the next
// job reads; an empty list and a bad division size are refused where they
// are; without "DIVIDEFILE" divided sending is not offered.
#include <gtest/gtest.h>

#include <string>

#include "monitor/password_codec.h"
#include "tests/config/config_session.h"
#include "tests/config/registry_reads.h"

using namespace dialog_driver;
using config_test::AnswerMessageBox;
using config_test::ClickTab;
using config_test::ConfigSession;
using config_test::Eventually;
using config_test::JobSettings;

namespace {

bool FocusIn(HWND page, int id) {
  HWND control = GetDlgItem(page, id);
  HWND focused = FocusedWindow(page);
  return focused && (focused == control || IsChild(control, focused));
}

// A port whose sender tab is complete, so that the other tabs can be reached.
PortDefinition Mail(const std::string& name, const std::string& to) {
  PortDefinition port = MonitorFixture::MailPort(name, "smtp.example.com", "me@example.com", to);
  port.fromName = "Office";
  return port;
}

class MailConfig : public config_test::RegistryReads {
 protected:
  MonitorFixtureOptions Options() const override {
    MonitorFixtureOptions options;
    options.setSmtp = true;
    options.smtp = 1;
    options.setDivideFile = true;
    options.divideFile = 1;
    return options;
  }
  int SelectedTab(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, IDC_CONFIG_TABS, TCM_GETCURSEL, 0, 0));
  }
};

TEST_F(MailConfig, DestinationsDivisionAndAuthenticationReachTheKeyAndTheNextJob) {
  PortDefinition port = Mail("Mail Office", "old@example.com");
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  ASSERT_TRUE(dialog);
  HWND sender = session.Page(IDC_MAIL_SMTP);
  ASSERT_TRUE(sender);
  EXPECT_EQ("smtp.example.com", ControlText(sender, IDC_MAIL_SMTP));

  ClickTab(dialog, 1);
  HWND to = session.Page(IDC_MAIL_TO_LIST);
  ASSERT_TRUE(to);
  EXPECT_TRUE(IsControlVisible(to, IDC_MAIL_DIVIDE)) << "DIVIDEFILE offers divided sending";
  ClickButton(to, IDC_MAIL_TO_DELETE);
  ASSERT_TRUE(Eventually([&] { return !IsControlEnabled(to, IDC_MAIL_TO_DELETE); }));
  ClickTab(dialog, 2);
  EXPECT_EQ("Register the destinations of the mail.", AnswerMessageBox());
  EXPECT_TRUE(Eventually([&] { return FocusIn(to, IDC_MAIL_TO_ENTRY); }));
  EXPECT_EQ(1, SelectedTab(dialog)) << "the tab stays";

  SetControlText(to, IDC_MAIL_TO_ENTRY, "new@example.com");
  ClickButton(to, IDC_MAIL_TO_ADD);
  ASSERT_TRUE(Eventually([&] { return IsControlEnabled(to, IDC_MAIL_TO_DELETE); }));
  PressButton(to, IDC_MAIL_DIVIDE);
  ASSERT_TRUE(Eventually([&] { return IsControlEnabled(to, IDC_MAIL_DIVIDE_SIZE); }));
  for (const char* bad : {"15", "16385"}) {
    SetControlText(to, IDC_MAIL_DIVIDE_SIZE, bad);
    ClickButton(dialog, IDOK);
    EXPECT_EQ("Set the division size between 16 and 16384 KB.", AnswerMessageBox()) << bad;
    EXPECT_TRUE(Eventually([&] { return FocusIn(to, IDC_MAIL_DIVIDE_SIZE); })) << bad;
  }
  SetControlText(to, IDC_MAIL_DIVIDE_SIZE, "64");

  ClickTab(dialog, 3);
  HWND auth = session.Page(IDC_MAIL_AUTH_USE);
  ASSERT_TRUE(auth);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(auth, IDC_MAIL_AUTH_PASS), GWL_STYLE) & ES_PASSWORD);
  PressButton(auth, IDC_MAIL_AUTH_USE);
  ASSERT_TRUE(Eventually([&] { return IsControlEnabled(auth, IDC_MAIL_AUTH_PASS); }));
  SetControlText(auth, IDC_MAIL_AUTH_ID, "bob");
  SetControlText(auth, IDC_MAIL_AUTH_PASS, "pa55word");
  ClickButton(dialog, IDOK);
  EXPECT_EQ(0, session.Result());

  EXPECT_EQ("new@example.com", RegText(port.name, "ToAddr"));
  EXPECT_EQ(1u, RegNumber(port.name, "DivideFile"));
  EXPECT_EQ(64u, RegNumber(port.name, "DivideSize"));
  EXPECT_EQ(1u, RegNumber(port.name, "AuthType"));
  EXPECT_EQ("bob", RegText(port.name, "AuthID"));
  std::string stored = RegBytes(port.name, "AuthPass");
  EXPECT_EQ(std::string::npos, stored.find("pa55word")) << "never stored in clear";
  JobSettings job(*this, port.name);
  EXPECT_STREQ("new@example.com", job.setup.mail.ToAddr);
  EXPECT_EQ(64u, job.setup.mail.DivideSize);
  std::string clear(job.setup.mail.AuthPass);
  UnscrambleAuthPass(&clear[0], clear.size());
  EXPECT_EQ("pa55word", clear) << "what the mail sender gets";
}

TEST_F(MailConfig, CancelKeepsTheKeyAsItWas) {
  PortDefinition port = Mail("Mail Cancel", "a@example.com,b@example.com");
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  ASSERT_TRUE(session.Page(IDC_MAIL_SMTP));
  SetControlText(session.Page(IDC_MAIL_SMTP), IDC_MAIL_SMTP, "other.example.com");
  ClickTab(dialog, 1);
  HWND to = session.Page(IDC_MAIL_TO_LIST);
  ASSERT_TRUE(to);
  EXPECT_EQ(2, SendDlgItemMessageA(to, IDC_MAIL_TO_LIST, LB_GETCOUNT, 0, 0));
  ClickButton(to, IDC_MAIL_TO_DELETE);
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(0, session.Result());
  EXPECT_EQ("smtp.example.com", RegText(port.name, "SmtpServer"));
  EXPECT_EQ("a@example.com,b@example.com", RegText(port.name, "ToAddr"));
}

class MailConfigWithoutDivision : public config_test::RegistryReads {};

TEST_F(MailConfigWithoutDivision, OffersNoDividedSending) {
  ASSERT_TRUE(AddPort(Mail("Mail Plain", "a@example.com")));
  ConfigSession session(*this, "Mail Plain", IDC_CONFIG_TABS);
  ClickTab(session.dialog(), 1);
  HWND to = session.Page(IDC_MAIL_TO_LIST);
  ASSERT_TRUE(to);
  for (int id : {IDC_MAIL_DIVIDE_FRAME, IDC_MAIL_DIVIDE, IDC_MAIL_DIVIDE_SIZE})
    EXPECT_FALSE(IsControlVisible(to, id)) << id;
  ClickButton(session.dialog(), IDOK);
  EXPECT_EQ(0, session.Result());
  EXPECT_EQ(0u, RegNumber("Mail Plain", "DivideFile"));
  EXPECT_EQ(50u, RegNumber("Mail Plain", "DivideSize")) << "left as it was";
}

}  // namespace
