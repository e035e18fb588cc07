// Shots of every wizard page for the documentation; run by script/screens
// (the DISABLED_ prefix keeps them out of ordinary test runs).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/loopback.h"
#include "tests/support/printer_sim.h"
#include "tests/support/real_ipp_printer.h"
#include "tests/support/screenshot.h"
#include "tests/support/tcp_sink.h"
#include "tests/wizard/wizard_session.h"

using namespace dialog_driver;
using wizard_test::WizardSession;

namespace {

class DISABLED_ScreensWizard : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override { return wizard_test::AllKindsOffered(); }
  void SetUp() override {
    MonitorTest::SetUp();
    screenshot::PrepareIniFolder(folder());
  }
  void Shoot(WizardSession& wizard, int controlOfPage, const char* name) {
    ASSERT_TRUE(wizard.Page(controlOfPage)) << name;
    EXPECT_TRUE(screenshot::Shoot(wizard.frame(), name)) << name;
  }
};

TEST_F(DISABLED_ScreensWizard, LprPath) {
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  Shoot(wizard, IDC_TYPE_LPR, "wizard-1-type");
  wizard.Next();
  HWND page = wizard.Page(IDC_LPR_SEARCH);
  SetControlText(page, IDC_HOST_FIELD, "127.0.0.1");
  Shoot(wizard, IDC_LPR_SEARCH, "wizard-2-lpr");
  wizard.Next();
  SetControlText(wizard.Page(IDC_NAME_LABEL), IDC_NAME_FIELD, "Office LPR");
  Shoot(wizard, IDC_NAME_LABEL, "wizard-3-name");
  wizard.Next();
  Shoot(wizard, IDC_LPRF_NAME, "wizard-4-lpr-finish");
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(DISABLED_ScreensWizard, LprPageAfterTheSearch) {
  const char* address = UniqueLoopbackAddress();
  PrinterSim server({"--device", address, "00:80:92:00:00:31", "PS-1000 Server", "--port-names",
                     "LPT1,LPT2,COM1"});
  ASSERT_TRUE(server.running()) << server.whyNot();
  ASSERT_TRUE(wizard_test::ListForSearch(folder(), address));
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  wizard.Next();
  HWND page = wizard.Page(IDC_LPR_SEARCH);
  ASSERT_TRUE(wizard_test::ChooseFirstFoundDevice(page, IDC_LPR_SEARCH));
  HWND box = GetDlgItem(page, IDC_LPR_QUEUE);
  for (DWORD start = GetTickCount();
       SendMessageA(box, CB_GETCOUNT, 0, 0) != 3 && GetTickCount() - start < 10000;)
    Sleep(50);
  SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0);
  Shoot(wizard, IDC_LPR_SEARCH, "wizard-2-lpr-searched");
  SendMessageA(box, CB_SHOWDROPDOWN, FALSE, 0);
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(DISABLED_ScreensWizard, RawPath) {
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  PressButton(wizard.Page(IDC_TYPE_RAW), IDC_TYPE_RAW);
  wizard.Next();
  SetControlText(wizard.Page(IDC_RAW_SEARCH), IDC_HOST_FIELD, "192.168.1.20");
  Shoot(wizard, IDC_RAW_SEARCH, "wizard-5-raw");
  wizard.Next();
  wizard.Page(IDC_NAME_LABEL);
  wizard.Next();
  Shoot(wizard, IDC_RAWF_NAME_LABEL, "wizard-6-raw-finish");
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(DISABLED_ScreensWizard, IppPath) {
  RealIppPrinter printer;
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  PressButton(wizard.Page(IDC_TYPE_IPP), IDC_TYPE_IPP);
  wizard.Next();
  HWND connection = wizard.Page(IDC_CONN_MODEM);
  Shoot(wizard, IDC_CONN_MODEM, "wizard-7-connection");
  PressButton(connection, IDC_CONN_LAN);
  wizard.Next();
  HWND proxy = wizard.Page(IDC_PROXY_GROUP);
  PressButton(proxy, IDC_PROXY_YES);
  SetControlText(proxy, IDC_PROXY_ADDRESS, "proxy.example.com");
  SetControlText(proxy, IDC_PROXY_PORT, "8080");
  Shoot(wizard, IDC_PROXY_GROUP, "wizard-8-ipp-proxy");
  PressButton(proxy, IDC_PROXY_NO);
  wizard.Next();
  // The shot shows an address that stays the same from run to run.
  HWND urlPage = wizard.Page(IDC_URL_FIELD);
  SetControlText(urlPage, IDC_URL_FIELD, "http://192.168.0.10:631/printers/lp");
  Shoot(wizard, IDC_URL_FIELD, "wizard-9-ipp-url");
  SetControlText(urlPage, IDC_URL_FIELD, printer.url().c_str());
  wizard.Next();
  ASSERT_TRUE(WaitForChildDialogWithControl(wizard.frame(), IDC_NAME_LABEL, 30000));
  SetControlText(wizard.Page(IDC_NAME_LABEL), IDC_NAME_FIELD, "Office IPP");
  wizard.Next();
  Shoot(wizard, IDC_IPPF_PRINTER, "wizard-11-ipp-finish");
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

// The connection test waiting for a printer that takes the request and
// keeps silent: the icon turns while the wizard waits.
TEST_F(DISABLED_ScreensWizard, IppConnectionTestRunning) {
  TcpSink silent(SinkScript(), UniqueLoopbackAddress());
  ASSERT_TRUE(silent.listening());
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  PressButton(wizard.Page(IDC_TYPE_IPP), IDC_TYPE_IPP);
  wizard.Next();
  wizard.Next();  // through a modem: straight to the URL page
  std::string url = std::string("http://") + silent.address() + ":" +
                    std::to_string(silent.port()) + "/ipp/print";
  SetControlText(wizard.Page(IDC_URL_FIELD), IDC_URL_FIELD, url.c_str());
  wizard.Next();
  ASSERT_TRUE(silent.WaitReceived(1, 30000));
  Sleep(1200);  // a few frames on
  Shoot(wizard, IDC_URL_FIELD, "wizard-10-ipp-testing");
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result(30000));
}

}  // namespace
