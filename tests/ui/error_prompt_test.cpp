// What a transport's failure turns into, driven through the real prompt
// windows: the retry prompt on its own thread, message boxes, and the
// password dialog.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "monitor/bounded_text.h"
#include "monitor/error_kinds.h"
#include "monitor/error_prompt.h"
#include "monitor/retry_prompt_dialog.h"
#include "res/resource_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/ui/ui_fixture.h"
#include "ui/shared/ini_texts.h"

using namespace dialog_driver;
using ui_test::IniDir;
using ui_test::Recorded;

namespace {

const char kRetryCaption[] = "Retry Prompt Test";
const char kPassCaption[] = "Password Prompt Test";
const char kMessageCaption[] = "Prompt Message Test";

// Every message text is its own key, so a test sees which one came up.
std::string MessageFile() {
  std::string ini = "[MESSAGE]\nTITLE=Prompt Message Test\n";
  for (const char* key :
       {"IDS_IPP_SEND_ERROR", "IDS_SMTP_SERVER_NONE", "IDS_SMTP_SERVER_ERROR",
        "IDS_SMTP_PROTOCOL_ERROR", "IDS_SMTP_ADDRMISS", "IDS_IPP_NOT_AUTHORIZED",
        "IDS_SMTP_OVER_DIVISION", "IDS_IPP_FORBIDDEN", "IDS_LPR_RETRY_TOP", "IDS_IPP_TIMEOUT",
        "IDS_LPR_RETRY", "IDS_LPR_QUEUE_ERR", "IDS_IPP_RETRY", "IDS_WINSOCK_ERROR"})
    ini += std::string(key) + "=text " + key + "\n";
  ini += "IDS_IPP_SEND_ERR_CODE=code [%s]\n";
  return ini;
}

class Prompt : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write(kMessageIni, MessageFile());
    dir_.Write(kDialogIni,
               "[FONT]\nDEFAULT=Tahoma,13,ANSI\n"
               "[TITLE]\nRETRY=Retry Prompt Test\nPASS=Password Prompt Test\n"
               "[BUTTON]\nIDC_RETRY=&Retry\nIDCANCEL=Cancel\nIDOK=OK\n"
               "[LABEL]\nIDC_NAME=User name:\nIDC_KEYWORD=Password:\n");
    ui_test::UseRecordingSpooler();
    memset(&port_, 0, sizeof port_);
    memset(&ipp_, 0, sizeof ipp_);
    port_.printer = reinterpret_cast<HANDLE>(0x1234);
    port_.jobId = 42;
    port_.sentBytes = 5000;
  }
  void TearDown() override {
    // Never leave a prompt behind for the next test.
    ClosePromptIfOpen(&port_);
  }

  Worker* Fail(uint32_t kind) {
    port_.ErrorKind = kind;
    Port* port = &port_;
    return new Worker([port] { return TransmissionErrorPrompt(port); });
  }

  bool CancelledJob() {
    for (const auto& call : Recorded().setJob)
      if (call.jobId == 42 && call.command == JOB_CONTROL_CANCEL) return true;
    return false;
  }

  IniDir dir_;
  Port port_;
  IppSettings ipp_;
};

TEST_F(Prompt, RetryPromptAnsweredWithinTenSeconds) {
  struct Case {
    uint32_t kind;
    const char* text;
    int button;
    long long answer;
  } cases[] = {
      {kSocketTimedOut, "text IDS_LPR_RETRY", IDC_PROMPT_RETRY, 1},
      {kSocketTimedOut, "text IDS_LPR_RETRY", IDCANCEL, 0},
      {kLprQueueRefused, "text IDS_LPR_QUEUE_ERR", IDC_PROMPT_RETRY, 1},
      {kIppPrinterStopped, "text IDS_IPP_RETRY", IDCANCEL, 0},
      {kIppNoResponse, "text IDS_IPP_TIMEOUT", IDC_PROMPT_RETRY, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Worker> worker(Fail(c.kind));
    HWND prompt = WaitForDialog(kRetryCaption);
    ASSERT_TRUE(prompt) << c.kind;
    EXPECT_EQ(c.text, ControlText(prompt, IDC_PROMPT_TEXT)) << c.kind;
    // No close box: the prompt ends by its buttons or a withdrawal only.
    EXPECT_EQ(static_cast<UINT>(-1),
              GetMenuState(GetSystemMenu(prompt, FALSE), SC_CLOSE, MF_BYCOMMAND));
    EXPECT_EQ(nullptr, GetWindow(prompt, GW_OWNER));
    EXPECT_FALSE(worker->Done());
    ClickButton(prompt, c.button);
    EXPECT_EQ(c.answer, worker->Join(3000)) << c.kind;
    EXPECT_TRUE(WaitUntilClosed(prompt));
    EXPECT_EQ(0u, port_.promptOpen);
    EXPECT_EQ(5000u, port_.sentBytes) << "a prompted retry resumes";
  }
  EXPECT_FALSE(CancelledJob()) << "a Cancel within 10 s leaves the spooler job alone";
  // a stopped printer tells the spooler the printer status first.
  EXPECT_FALSE(Recorded().setPrinterStatus.empty());
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC g_dialogProc;
volatile LONG g_flashes;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCACTIVATE) InterlockedIncrement(&g_flashes);
  return CallWindowProcA(g_dialogProc, window, message, wParam, lParam);
}

struct VisibleCount {
  const char* caption;
  int n;
};
BOOL CALLBACK CountOne(HWND w, LPARAM p) {
  VisibleCount* c = reinterpret_cast<VisibleCount*>(p);
  char text[128];
  GetWindowTextA(w, text, sizeof text);
  if (IsWindowVisible(w) && strcmp(text, c->caption) == 0) ++c->n;
  return TRUE;
}
int CountVisible(const char* caption) {
  VisibleCount count = {caption, 0};
  EnumWindows(CountOne, reinterpret_cast<LPARAM>(&count));
  return count.n;
}

// Unanswered, the prompt lets the sender retry after 10 s, stays and
// flashes; a second failure meanwhile retries without a second prompt, and
// a success withdraws it within a second.
TEST_F(Prompt, SelfRetryAfterTenSecondsThenWithdrawnBySuccess) {
  DWORD start = GetTickCount();
  std::unique_ptr<Worker> worker(Fail(kSocketTimedOut));
  HWND prompt = WaitForDialog(kRetryCaption);
  ASSERT_TRUE(prompt);
  g_flashes = 0;
  g_dialogProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(prompt, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
  LONG flashesBefore = 0;

  EXPECT_EQ(1, worker->Join(15000));
  DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, 9500u);
  EXPECT_EQ(PROMPT_RETRYING_ALONE, port_.promptState);
  EXPECT_TRUE(IsWindowVisible(prompt));
  flashesBefore = g_flashes;

  port_.ErrorKind = kSocketTimedOut;
  DWORD again = GetTickCount();
  EXPECT_TRUE(TransmissionErrorPrompt(&port_));
  EXPECT_LT(GetTickCount() - again, 500u);
  EXPECT_EQ(1, CountVisible(kRetryCaption));

  Sleep(2500);
  EXPECT_GE(g_flashes - flashesBefore, 2) << "flashes every second";

  DWORD close = GetTickCount();
  ClosePromptIfOpen(&port_);
  EXPECT_LT(GetTickCount() - close, 1600u);
  EXPECT_TRUE(WaitUntilClosed(prompt, 1000));
  EXPECT_EQ(0u, port_.promptOpen);
  EXPECT_EQ(PROMPT_CANCEL, port_.promptState);
  EXPECT_FALSE(CancelledJob());
}

TEST_F(Prompt, CancelAfterTheTenSecondMarkCancelsTheSpoolerJob) {
  std::unique_ptr<Worker> worker(Fail(kLprQueueRefused));
  HWND prompt = WaitForDialog(kRetryCaption);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(1, worker->Join(15000));
  EXPECT_FALSE(CancelledJob());
  ClickButton(prompt, IDCANCEL);
  EXPECT_TRUE(WaitUntilClosed(prompt));
  EXPECT_TRUE(CancelledJob());
  for (int i = 0; i < 50 && port_.promptOpen; ++i) Sleep(20);
  EXPECT_EQ(0u, port_.promptOpen);
  EXPECT_EQ(PROMPT_CANCEL, port_.promptState);
}

TEST_F(Prompt, MessagesThatGiveUp) {
  struct Case {
    uint32_t kind;
    const char* text;
  } cases[] = {
      {kSocketFailed, "text IDS_IPP_SEND_ERROR"},
      {kIppBadResponse, "text IDS_IPP_SEND_ERROR"},
      {kNoSocket, "text IDS_WINSOCK_ERROR"},
      {kServerNoAnswer, "text IDS_SMTP_SERVER_NONE"},
      {kServerError, "text IDS_SMTP_SERVER_ERROR"},
      {kProtocolError, "text IDS_SMTP_PROTOCOL_ERROR"},
      {kJobUnreadable, "text IDS_SMTP_PROTOCOL_ERROR"},
      {kAddressWrong, "text IDS_SMTP_ADDRMISS"},
      {kAuthFailed, "text IDS_IPP_NOT_AUTHORIZED"},
      {kTooManyParts, "text IDS_SMTP_OVER_DIVISION"},
      {kIppForbidden, "text IDS_IPP_FORBIDDEN"},
      {0x0501, "code [0501]"},
      {0x0400, "code [0400]"},
      {0x0508, "code [0508]"},
  };
  for (const Case& c : cases) {
    port_.sentBytes = 5000;
    std::unique_ptr<Worker> worker(Fail(c.kind));
    HWND box = WaitForDialog(kMessageCaption);
    ASSERT_TRUE(box) << c.kind;
    EXPECT_EQ(c.text, MessageText(box)) << c.kind;
    ClickButton(box, IDOK);
    EXPECT_EQ(0, worker->Join(3000)) << c.kind;
    EXPECT_TRUE(WaitUntilClosed(box));
    // An IPP status restarts the job from its beginning if it is ever sent again.
    EXPECT_EQ(IsIppStatusError(c.kind) && c.kind != kIppForbidden ? 0u : 5000u, port_.sentBytes)
        << c.kind;
  }
}

TEST_F(Prompt, SilentRetries) {
  struct Case {
    uint32_t kind;
    uint32_t reconnection;
  } cases[] = {{kIppNotReachable, 0},  {kIppNotAccepting, 0},  {kLprOpenFailed, 0},
               {kIppConnectFailed, 1}, {kLprConnectFailed, 1}, {kRawConnectFailed, 1},
               {kIppPrinterProcessing, 0}};
  for (const Case& c : cases) {
    port_.Reconnection = c.reconnection;
    port_.ErrorKind = c.kind;
    EXPECT_TRUE(TransmissionErrorPrompt(&port_)) << c.kind;
    EXPECT_EQ(nullptr, FindVisibleDialog(kMessageCaption)) << c.kind;
    EXPECT_EQ(nullptr, FindVisibleDialog(kRetryCaption)) << c.kind;
    EXPECT_EQ(5000u, port_.sentBytes) << c.kind;
  }
}

TEST_F(Prompt, RetryCancelMessagesAnswerByTheButton) {
  struct Case {
    uint32_t kind;
    const char* text;
    int button;
    long long answer;
    uint32_t sentAfter;
  } cases[] = {
      {kIppConnectFailed, "text IDS_IPP_TIMEOUT", IDRETRY, 1, 5000},
      {kIppConnectFailed, "text IDS_IPP_TIMEOUT", IDCANCEL, 0, 5000},
      {kIppBodyEndFailed, "text IDS_IPP_RETRY", IDRETRY, 1, 5000},
      {kIppBodyEndFailed, "text IDS_IPP_RETRY", IDCANCEL, 0, 5000},
      {0, "text IDS_LPR_RETRY_TOP", IDRETRY, 1, 0},
      {kLprConnectFailed, "text IDS_LPR_RETRY_TOP", IDCANCEL, 0, 0},
      {999, "text IDS_LPR_RETRY_TOP", IDRETRY, 1, 0},  // a kind nobody named
  };
  for (const Case& c : cases) {
    port_.sentBytes = 5000;
    std::unique_ptr<Worker> worker(Fail(c.kind));
    HWND box = WaitForDialog(kMessageCaption);
    ASSERT_TRUE(box) << c.kind;
    EXPECT_EQ(c.text, MessageText(box)) << c.kind;
    ClickButton(box, c.button);
    EXPECT_EQ(c.answer, worker->Join(3000)) << c.kind;
    EXPECT_EQ(c.sentAfter, port_.sentBytes) << c.kind;
  }
}

TEST_F(Prompt, PasswordDialogConfirmedSetsCredentialsForTheRetry) {
  port_.PrintMode = PM_IPP;
  port_.ipp = &ipp_;
  CopyText(ipp_.UserName, "stored");
  std::unique_ptr<Worker> worker(Fail(kIppHttpUnauthorized));
  HWND dialog = WaitForDialog(kPassCaption);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(64, SendDlgItemMessageA(dialog, IDC_PASS_NAME, EM_GETLIMITTEXT, 0, 0));
  EXPECT_EQ(64, SendDlgItemMessageA(dialog, IDC_PASS_WORD, EM_GETLIMITTEXT, 0, 0));
  EXPECT_EQ("User name:", ControlText(dialog, IDC_PASS_NAME_LABEL));
  SetControlText(dialog, IDC_PASS_NAME, "alice");
  SetControlText(dialog, IDC_PASS_WORD, "s3cret");
  if (getenv("ZOR_SHOT_PAUSE")) Sleep(atoi(getenv("ZOR_SHOT_PAUSE")));
  ClickButton(dialog, IDOK);
  EXPECT_EQ(1, worker->Join(3000));
  EXPECT_EQ(1u, ipp_.Base64);
  EXPECT_STREQ("alice", ipp_.UserName);
  EXPECT_STREQ("s3cret", ipp_.PassWord);
}

TEST_F(Prompt, PasswordDialogCancelledTellsAuthenticationFailed) {
  port_.PrintMode = PM_IPP;
  port_.ipp = &ipp_;
  std::unique_ptr<Worker> worker(Fail(kIppNotAuthorized));
  HWND dialog = WaitForDialog(kPassCaption);
  ASSERT_TRUE(dialog);
  ClickButton(dialog, IDCANCEL);
  HWND box = WaitForDialog(kMessageCaption);
  ASSERT_TRUE(box);
  EXPECT_EQ("text IDS_IPP_NOT_AUTHORIZED", MessageText(box));
  ClickButton(box, IDOK);
  EXPECT_EQ(0, worker->Join(3000));
  EXPECT_EQ(0u, ipp_.Base64);
}

TEST_F(Prompt, PrinterIsBackOnlyWithoutErrorSeverityAndOffline) {
  port_.PrintMode = PM_IPP;
  port_.ipp = &ipp_;
  struct Case {
    uint8_t stateFlags;
    uint32_t printerStatus;
    bool back;
  } cases[] = {{0, 0, true}, {8, 0, false}, {0, 0x80, false}, {4, 0x8, true}};
  for (const Case& c : cases) {
    ipp_.StateFlags = c.stateFlags;
    port_.printerStatus = c.printerStatus;
    size_t before = Recorded().setPrinterStatus.size();
    EXPECT_EQ(c.back, PrinterIsBack(&port_));
    ASSERT_EQ(before + 1, Recorded().setPrinterStatus.size());
    EXPECT_EQ(c.printerStatus, Recorded().setPrinterStatus.back());
  }
}

}  // namespace
