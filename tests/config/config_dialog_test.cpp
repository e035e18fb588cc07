// The configuration dialogs driven through ConfigurePort: what OK and Apply
// write into the port's key, what is refused and where the focus goes, and
// that Cancel, a second dialog and a deleted port leave the registry alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/config_session.h"
#include "tests/config/registry_reads.h"

using namespace dialog_driver;
using config_test::AnswerMessageBox;
using config_test::ConfigSession;
using config_test::JobSettings;

namespace {

const char kTimeoutMessage[] = "Set the time-out between 60 and 3600 seconds.";
const char kChunkMessage[] = "Set Max Chunk size between 1024 and 16384.";

class ConfigDialog : public config_test::RegistryReads {
 protected:
  // A refused field: its message, then the focus back on it.
  void ExpectRefused(HWND dialog, HWND window, int field, const char* message,
                     const std::string& what) {
    EXPECT_EQ(message, AnswerMessageBox()) << what;
    // The dialog's thread puts the focus back once the box has returned.
    EXPECT_TRUE(config_test::Eventually(
        [&] { return GetDlgItem(window, field) == FocusedWindow(dialog); }))
        << what;
    EXPECT_TRUE(IsWindowVisible(window)) << what << ": the dialog stays";
  }
};

PortDefinition WithTimeout(PortDefinition port, DWORD ms) {
  port.extra.push_back({"CmdTmout", std::to_string(ms)});
  port.extra.push_back({"DatTmout", std::to_string(ms)});
  port.extra.push_back({"Reconnection", "0"});
  return port;
}

TEST_F(ConfigDialog, TimeoutDialogOfLprAndRawRefusesOutOfRangeAndSavesBothTimeouts) {
  const PortDefinition ports[] = {
      WithTimeout(LprPort("LPR One", "127.0.0.1", "lp"), 180000),
      WithTimeout(RawPort("Raw One", "127.0.0.1", 9100), 180000),
  };
  for (const PortDefinition& port : ports) {
    ASSERT_TRUE(AddPort(port)) << port.name;
    ConfigSession session(*this, port.name, IDC_TIMEOUT_FIELD);
    HWND dialog = session.dialog();
    ASSERT_TRUE(dialog) << port.name;
    EXPECT_EQ("180", ControlText(dialog, IDC_TIMEOUT_FIELD)) << port.name;
    EXPECT_FALSE(IsButtonChecked(dialog, IDC_CONFIG_RECONNECT)) << port.name;
    for (const char* bad : {"59", "3601", "", "0"}) {
      SetControlText(dialog, IDC_TIMEOUT_FIELD, bad);
      ClickButton(dialog, IDOK);
      ExpectRefused(dialog, dialog, IDC_TIMEOUT_FIELD, kTimeoutMessage, port.name + " " + bad);
    }
    EXPECT_EQ(180000u, RegNumber(port.name, "CmdTmout")) << "nothing written yet";
    SetControlText(dialog, IDC_TIMEOUT_FIELD, "3600");
    PressButton(dialog, IDC_CONFIG_RECONNECT);
    ClickButton(dialog, IDOK);
    EXPECT_EQ(0, session.Result()) << port.name;
    EXPECT_EQ(3600000u, RegNumber(port.name, "CmdTmout")) << port.name;
    EXPECT_EQ(3600000u, RegNumber(port.name, "DatTmout")) << port.name;
    EXPECT_EQ(1u, RegNumber(port.name, "Reconnection")) << port.name;
    JobSettings job(*this, port.name);
    EXPECT_EQ(3600000u, job.port.DatTmout) << port.name << ": what the next job reads";
    EXPECT_EQ(1u, job.port.Reconnection) << port.name;
  }
}

TEST_F(ConfigDialog, CancelWritesNothingAndASecondDialogIsRefused) {
  PortDefinition port = WithTimeout(RawPort("Raw Two", "127.0.0.1", 9100), 90000);
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_TIMEOUT_FIELD);
  ASSERT_TRUE(session.dialog());
  SetControlText(session.dialog(), IDC_TIMEOUT_FIELD, "600");

  std::string name = port.name;
  dialog_driver::Worker second([&] {
    return table().ConfigurePort(nullptr, nullptr, &name[0]) ? 0 : GetLastError();
  });
  EXPECT_EQ("The port configuration dialog is already open.", AnswerMessageBox());
  EXPECT_EQ(0, second.Join(10000)) << "refused, as a success";
  EXPECT_TRUE(IsWindowVisible(session.dialog())) << "the first dialog stays";

  ClickButton(session.dialog(), IDCANCEL);
  EXPECT_EQ(0, session.Result());
  EXPECT_EQ(90000u, RegNumber(port.name, "CmdTmout"));
  EXPECT_EQ(90000u, RegNumber(port.name, "DatTmout"));
}

TEST_F(ConfigDialog, PortDeletedWhileTheDialogIsOpenIsNotBroughtBack) {
  PortDefinition port = LprPort("LPR Gone", "127.0.0.1", "lp");
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_TIMEOUT_FIELD);
  ASSERT_TRUE(session.dialog());
  ASSERT_TRUE(DeletePort(port.name));
  SetControlText(session.dialog(), IDC_TIMEOUT_FIELD, "120");
  ClickButton(session.dialog(), IDOK);
  EXPECT_EQ(0, session.Result());
  EXPECT_FALSE(KeyExists(port.name));
}

TEST_F(ConfigDialog, UnknownPortFails) {
  std::string unknown = "No Such Port";
  EXPECT_FALSE(table().ConfigurePort(nullptr, nullptr, &unknown[0]));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PORT), GetLastError());
}

}  // namespace
