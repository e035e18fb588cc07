// Shots of every wizard page for the documentation; run by script/screens
// (the DISABLED_ prefix keeps them out of ordinary test runs).
#include <gtest/gtest.h>


#include "tests/support/loopback.h"
#include "tests/support/printer_sim.h"
#include "tests/support/screenshot.h"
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

TEST_F(DISABLED_ScreensWizard, IppPathSoFar) {
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  PressButton(wizard.Page(IDC_TYPE_IPP), IDC_TYPE_IPP);
  wizard.Next();
  Shoot(wizard, IDC_CONN_MODEM, "wizard-7-connection");
  wizard.Next();
  Shoot(wizard, IDC_UNAVAILABLE_TEXT, "wizard-8-not-yet");
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

}  // namespace
