// The IPP port's tabbed dialog through ConfigurePort: every tab's values
// reach the key and the next job, which a real printer that wants the
// credentials takes from them, bad input keeps the user where it is,
// Apply writes at once and Cancel afterwards keeps it, and a Language the
// list does not know stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "monitor/password_codec.h"
#include "tests/config/config_session.h"
#include "tests/config/registry_reads.h"
#include "tests/support/real_ipp_printer.h"
#include "tests/support/unattended_print.h"

using namespace dialog_driver;
using config_test::AnswerMessageBox;
using config_test::ClickTab;
using config_test::ConfigSession;
using config_test::Eventually;
using config_test::JobSettings;

namespace {

int SelectedTab(HWND dialog) {
  DWORD_PTR ignored;
  SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  return static_cast<int>(SendDlgItemMessageA(dialog, IDC_CONFIG_TABS, TCM_GETCURSEL, 0, 0));
}

class IppConfig : public config_test::RegistryReads {
 protected:
  PortDefinition Port(const std::string& name, const std::string& url,
                      const std::string& language = "en-us") {
    PortDefinition port = IppPort(name, url);
    port.language = language;
    port.extra.push_back({"CmdTmout", "180000"});
    port.extra.push_back({"DatTmout", "180000"});
    return port;
  }
  std::string StoredPassword(const std::string& port) {
    std::string stored = RegBytes(port, "PassWord");
    char clear[65] = "";
    DecodePassWord(clear, sizeof clear, reinterpret_cast<const uint8_t*>(stored.data()),
                   stored.size());
    return clear;
  }
};

// The printer wants Basic authentication: the next job passes only with the
// credentials given on the authentication tab, streamed in the chunks set in
// the advanced dialog.
TEST_F(IppConfig, EveryTabReachesTheKeyAndTheNextJobUsesIt) {
  RealIppPrinter printer("alice", "s3cret", "/bin/true");
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  const std::string url = printer.url();
  PortDefinition port = Port("IPP Office", url);
  ASSERT_TRUE(AddPort(port));

  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  ASSERT_TRUE(dialog);
  HWND connection = session.Page(IDC_IPP_URL);
  ASSERT_TRUE(connection);
  EXPECT_EQ(url, ControlText(connection, IDC_IPP_URL));
  EXPECT_EQ("180", ControlText(connection, IDC_IPP_TIMEOUT));
  EXPECT_FALSE(IsControlEnabled(dialog, IDC_CONFIG_APPLY));
  SetControlText(connection, IDC_IPP_TIMEOUT, "90");
  EXPECT_TRUE(IsControlEnabled(dialog, IDC_CONFIG_APPLY)) << "a change makes Apply usable";

  ClickButton(connection, IDC_IPP_ADVANCED);
  HWND advanced = WaitForDialogWithControl(IDC_ADV_CHUNKED);
  ASSERT_TRUE(advanced);
  EXPECT_FALSE(IsControlEnabled(advanced, IDC_ADV_CHUNK_SIZE)) << "chunked is off";
  PressButton(advanced, IDC_ADV_CHUNKED);
  EXPECT_TRUE(Eventually([&] { return IsControlEnabled(advanced, IDC_ADV_CHUNK_SIZE); }));
  for (const char* bad : {"1023", "16385", ""}) {
    SetControlText(advanced, IDC_ADV_CHUNK_SIZE, bad);
    ClickButton(advanced, IDOK);
    EXPECT_EQ("Set Max Chunk size between 1024 and 16384.", AnswerMessageBox()) << bad;
    EXPECT_TRUE(Eventually([&] {
      return GetDlgItem(advanced, IDC_ADV_CHUNK_SIZE) == FocusedWindow(advanced);
    })) << bad;
  }
  SetControlText(advanced, IDC_ADV_CHUNK_SIZE, "1024");
  SendDlgItemMessageA(advanced, IDC_ADV_LANGUAGE, CB_SETCURSEL, 3, 0);
  ClickButton(advanced, IDOK);
  ASSERT_TRUE(WaitUntilClosed(advanced));

  ClickTab(dialog, 1);
  HWND auth = session.Page(IDC_IPP_USE_AUTH);
  ASSERT_TRUE(auth);
  EXPECT_FALSE(IsControlEnabled(auth, IDC_IPP_PASSWORD)) << "authentication is off";
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(auth, IDC_IPP_PASSWORD), GWL_STYLE) & ES_PASSWORD);
  PressButton(auth, IDC_IPP_USE_AUTH);
  EXPECT_TRUE(Eventually([&] { return IsControlEnabled(auth, IDC_IPP_PASSWORD); }));
  SetControlText(auth, IDC_IPP_USER, "alice");
  SetControlText(auth, IDC_IPP_PASSWORD, "s3cret");
  ClickButton(dialog, IDOK);
  EXPECT_EQ(0, session.Result());

  EXPECT_EQ(90000u, RegNumber(port.name, "CmdTmout"));
  EXPECT_EQ(90000u, RegNumber(port.name, "DatTmout"));
  EXPECT_EQ(1u, RegNumber(port.name, "Chunked"));
  EXPECT_EQ(1024u, RegNumber(port.name, "MaxChunk"));
  EXPECT_EQ("de", RegText(port.name, "Language"));
  EXPECT_EQ(1u, RegNumber(port.name, "Base64"));
  EXPECT_EQ("alice", RegText(port.name, "UserName"));
  EXPECT_EQ("s3cret", StoredPassword(port.name));
  EXPECT_EQ(std::string::npos, RegBytes(port.name, "PassWord").find("s3cret"))
      << "never stored in clear";

  // What the next job reads when it starts.
  JobSettings job(*this, port.name);
  EXPECT_EQ(90000u, job.port.CmdTmout);
  EXPECT_EQ(1u, job.setup.ipp.Chunked);
  EXPECT_EQ(1024u, job.setup.ipp.MaxChunk);
  EXPECT_STREQ("de", job.setup.ipp.Language);
  EXPECT_STREQ("alice", job.setup.ipp.UserName);
  EXPECT_STREQ("s3cret", job.setup.ipp.PassWord);

  PrintRequest request;
  request.port = port.name;
  request.data = PostScriptDocument(200000);
  UnattendedJob printed = PrintUnattended(*this, request);
  ASSERT_TRUE(printed.ended);
  EXPECT_EQ("", printed.dialogs) << "without the dialog's credentials the printer asks for them";
  EXPECT_TRUE(printed.report.Succeeded()) << FormatPrintReport(printed.report);
  EXPECT_TRUE(printer.WaitDocuments(request.data.size(), 20000) == request.data)
      << "the job did not arrive byte for byte";
}

TEST_F(IppConfig, BadConnectionInputKeepsTheTabAndNamesTheField) {
  PortDefinition port = Port("IPP Checks", "http://127.0.0.1:631/ipp/print");
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  HWND page = session.Page(IDC_IPP_URL);
  ASSERT_TRUE(page);
  struct Case {
    const char* url;
    const char* timeout;
    bool proxy;
    const char* proxyName;
    const char* proxyPort;
    int field;
    const char* message;
  } cases[] = {
      {"not a url", "90", false, "", "", IDC_IPP_URL, "The URL entered is not valid."},
      {"http://127.0.0.1/ipp", "59", false, "", "", IDC_IPP_TIMEOUT,
       "Set the time-out between 60 and 3600 seconds."},
      {"http://127.0.0.1/ipp", "3601", false, "", "", IDC_IPP_TIMEOUT,
       "Set the time-out between 60 and 3600 seconds."},
      {"http://127.0.0.1/ipp", "60", true, "", "8080", IDC_IPP_PROXY,
       "Enter the address of the proxy server."},
      {"http://127.0.0.1/ipp", "3600", true, "proxy.example", "0", IDC_IPP_PROXY_PORT,
       "Enter the port number of the proxy server."},
  };
  for (const Case& c : cases) {
    SetControlText(page, IDC_IPP_URL, c.url);
    SetControlText(page, IDC_IPP_TIMEOUT, c.timeout);
    if (IsButtonChecked(page, IDC_IPP_USE_PROXY) != c.proxy) PressButton(page, IDC_IPP_USE_PROXY);
    SetControlText(page, IDC_IPP_PROXY, c.proxyName);
    SetControlText(page, IDC_IPP_PROXY_PORT, c.proxyPort);
    // A tab change, OK and Apply are all refused the same way.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt == 0) ClickTab(dialog, 1);
      if (attempt == 1) ClickButton(dialog, IDOK);
      if (attempt == 2) ClickButton(dialog, IDC_CONFIG_APPLY);
      EXPECT_EQ(c.message, AnswerMessageBox()) << c.url << " " << attempt;
      EXPECT_TRUE(Eventually([&] { return GetDlgItem(page, c.field) == FocusedWindow(dialog); }))
          << c.message;
      EXPECT_EQ(0, SelectedTab(dialog)) << c.message;
    }
  }
  EXPECT_EQ(180000u, RegNumber(port.name, "CmdTmout")) << "nothing written";
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(0, session.Result());
}

TEST_F(IppConfig, ApplyWritesAtOnceCancelKeepsItAndAnUnknownLanguageStays) {
  PortDefinition port = Port("IPP Apply", "http://127.0.0.1:631/ipp/print", "x-klingon");
  ASSERT_TRUE(AddPort(port));
  ConfigSession session(*this, port.name, IDC_CONFIG_TABS);
  HWND dialog = session.dialog();
  HWND page = session.Page(IDC_IPP_URL);
  ASSERT_TRUE(page);

  ClickButton(page, IDC_IPP_ADVANCED);
  HWND advanced = WaitForDialogWithControl(IDC_ADV_CHUNKED);
  ASSERT_TRUE(advanced);
  EXPECT_EQ(-1, SendDlgItemMessageA(advanced, IDC_ADV_LANGUAGE, CB_GETCURSEL, 0, 0))
      << "no entry stands for an unknown language";
  ClickButton(advanced, IDOK);
  ASSERT_TRUE(WaitUntilClosed(advanced));

  SetControlText(page, IDC_IPP_TIMEOUT, "120");
  ASSERT_TRUE(IsControlEnabled(dialog, IDC_CONFIG_APPLY));
  ClickButton(dialog, IDC_CONFIG_APPLY);
  EXPECT_TRUE(Eventually([&] { return !IsControlEnabled(dialog, IDC_CONFIG_APPLY); }))
      << "Apply is spent";
  EXPECT_EQ(120000u, RegNumber(port.name, "CmdTmout"));
  EXPECT_EQ("x-klingon", RegText(port.name, "Language"));
  EXPECT_TRUE(IsWindowVisible(dialog));

  SetControlText(page, IDC_IPP_TIMEOUT, "200");
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(0, session.Result());
  EXPECT_EQ(120000u, RegNumber(port.name, "CmdTmout")) << "Cancel keeps what Apply wrote";
}

}  // namespace
