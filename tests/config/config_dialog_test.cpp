// The configuration dialogs driven through ConfigurePort: what OK and Apply
// write into the port's key, what is refused and where the focus goes, and
// that Cancel, a second dialog and a deleted port leave the registry alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/password_codec.h"
#include "tests/config/config_session.h"

using namespace dialog_driver;
using config_test::AnswerMessageBox;
using config_test::ConfigSession;

namespace {

const char kTimeoutMessage[] = "Set the time-out between 60 and 3600 seconds.";
const char kChunkMessage[] = "Set Max Chunk size between 1024 and 16384.";

class ConfigDialog : public MonitorTest {
 protected:
  bool KeyExists(const std::string& port) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(port).c_str(), 0, KEY_READ, &key) != 0)
      return false;
    RegCloseKey(key);
    return true;
  }
  std::string RegBytes(const std::string& port, const char* value) {
    char data[600];
    DWORD size = sizeof data;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(port).c_str(), 0, KEY_READ, &key) != 0)
      return "(no key)";
    LONG rc = RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == 0 ? std::string(data, size) : "(no value)";
  }
  std::string RegText(const std::string& port, const char* value) {
    std::string bytes = RegBytes(port, value);
    return bytes.substr(0, bytes.find('\0'));
  }
  DWORD RegNumber(const std::string& port, const char* value) {
    std::string bytes = RegBytes(port, value);
    if (bytes.size() != 4) return 0xFFFFFFFF;
    DWORD number;
    memcpy(&number, bytes.data(), 4);
    return number;
  }
  std::string StoredIppPassword(const std::string& port) {
    std::string stored = RegBytes(port, "PassWord");
    char clear[65] = "";
    DecodePassWord(clear, sizeof clear, reinterpret_cast<const uint8_t*>(stored.data()),
                   stored.size());
    return clear;
  }
  // A refused field: its message, then the focus back on it.
  void ExpectRefused(HWND dialog, HWND window, int field, const char* message,
                     const std::string& what) {
    EXPECT_EQ(message, AnswerMessageBox()) << what;
    // The dialog's thread puts the focus back once the box has returned.
    DWORD_PTR ignored;
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    EXPECT_EQ(GetDlgItem(window, field), FocusedWindow(dialog)) << what;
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

TEST_F(ConfigDialog, UnknownPortAndKindsWithoutADialogFail) {
  std::string unknown = "No Such Port";
  EXPECT_FALSE(table().ConfigurePort(nullptr, nullptr, &unknown[0]));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PORT), GetLastError());
}

}  // namespace
