// Shots of every configuration dialog and tab for the documentation; run
// by script/screens (the DISABLED_ prefix keeps them out of ordinary runs).
#include <gtest/gtest.h>

#include "tests/config/config_session.h"
#include "tests/support/screenshot.h"

using namespace dialog_driver;
using config_test::ConfigSession;

namespace {

class DISABLED_ScreensConfig : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override {
    MonitorFixtureOptions options;
    options.setSmtp = true;
    options.smtp = 1;
    options.setDivideFile = true;
    options.divideFile = 1;
    return options;
  }
  void SetUp() override {
    MonitorTest::SetUp();
    screenshot::PrepareIniFolder(folder());
  }
};

TEST_F(DISABLED_ScreensConfig, TimeoutAndVersion) {
  PortDefinition port = LprPort("Office LPR", "192.168.1.20", "lp");
  port.extra.push_back({"DatTmout", "180000"});
  port.extra.push_back({"Reconnection", "1"});
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_TIMEOUT_FIELD);
  ASSERT_TRUE(session.dialog());
  EXPECT_TRUE(screenshot::Shoot(session.dialog(), "config-1-timeout"));
  ClickButton(session.dialog(), IDC_TIMEOUT_VERSION);
  HWND version = WaitForDialogWithControl(IDC_VERSION_LINE);
  ASSERT_TRUE(version);
  EXPECT_TRUE(screenshot::Shoot(version, "config-2-version"));
  ClickButton(version, IDOK);
  WaitUntilClosed(version);
  ClickButton(session.dialog(), IDCANCEL);
  EXPECT_EQ(0, session.Result());
}

TEST_F(DISABLED_ScreensConfig, IppTabsAndAdvanced) {
  PortDefinition port = IppPort("Office IPP", "http://192.168.1.30:631/ipp/print", true);
  port.proxyHost = "proxy.example.com";
  port.proxyPort = 8080;
  port.extra.push_back({"UseProxy", "1"});
  port.extra.push_back({"CmdTmout", "180000"});
  port.extra.push_back({"Base64", "1"});
  port.extra.push_back({"UserName", "alice"});
  port.extra.push_back({"PassWord", "s3cret"});
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  ASSERT_TRUE(session.Page(IDC_IPP_URL));
  EXPECT_TRUE(screenshot::Shoot(dialog, "config-3-ipp-connection"));
  ClickButton(session.Page(IDC_IPP_URL), IDC_IPP_ADVANCED);
  HWND advanced = WaitForDialogWithControl(IDC_ADV_CHUNKED);
  ASSERT_TRUE(advanced);
  EXPECT_TRUE(screenshot::Shoot(advanced, "config-4-ipp-advanced"));
  ClickButton(advanced, IDCANCEL);
  WaitUntilClosed(advanced);
  config_test::ClickTab(dialog, 1);
  ASSERT_TRUE(session.Page(IDC_IPP_USE_AUTH));
  EXPECT_TRUE(screenshot::Shoot(dialog, "config-5-ipp-authentication"));
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(0, session.Result());
}

TEST_F(DISABLED_ScreensConfig, MailTabs) {
  PortDefinition port = MailPort("Office Mail", "smtp.example.com", "office@example.com",
                                 "alice@example.com,bob@example.com");
  port.fromName = "Office printer";
  port.extra.push_back({"DivideFile", "1"});
  port.extra.push_back({"AuthType", "1"});
  port.extra.push_back({"AuthID", "office"});
  port.extra.push_back({"AuthPass", "s3cret"});
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  ASSERT_TRUE(session.Page(IDC_MAIL_SMTP));
  EXPECT_TRUE(screenshot::Shoot(dialog, "config-6-mail-sender"));
  const struct {
    int control;
    const char* name;
  } tabs[] = {{IDC_MAIL_TO_LIST, "config-7-mail-destinations"},
              {IDC_MAIL_BODY_PRINT, "config-8-mail-body"},
              {IDC_MAIL_AUTH_USE, "config-9-mail-authentication"}};
  for (int i = 0; i < 3; ++i) {
    config_test::ClickTab(dialog, i + 1);
    ASSERT_TRUE(session.Page(tabs[i].control)) << tabs[i].name;
    EXPECT_TRUE(screenshot::Shoot(dialog, tabs[i].name));
  }
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(0, session.Result());
}

}  // namespace
