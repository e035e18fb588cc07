// IPP ports added through the wizard against CUPS' ippeveprinter on
// loopback: the connection test and the make and model it brings back,
// the port's registry values and a job printed through it, a proxy taken from the system, refused and
// unreachable URLs, and Cancel while the test waits for a silent printer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

#include "tests/support/loopback.h"
#include "tests/support/real_ipp_printer.h"
#include "tests/support/recording_proxy.h"
#include "tests/support/tcp_sink.h"
#include "tests/support/unattended_print.h"
#include "tests/wizard/wizard_session.h"
#include "host/threads.h"

#include <tlhelp32.h>

using namespace dialog_driver;
using wizard_test::AnswerMessage;
using wizard_test::SetSystemProxy;
using wizard_test::WizardSession;

namespace {

const DWORD kTestEndsMs = 30000;  // a loaded machine: far more than a loopback test needs

// Every value under a registry key, numbers in decimal.
std::map<std::string, std::string> KeyValues(HKEY root, const std::string& path) {
  std::map<std::string, std::string> values;
  HKEY key;
  // A key that cannot be opened yields an empty map, and each expected value then compares against
  // "".
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    // These buffers are declared inside the loop, so data is zeroed on every pass and a string
    // stored without its terminator still ends. The size passed leaves one byte spare.
    char name[256], data[1024] = "";
    DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
    // Enumeration stops at the first failure: the end of the values, or a name or value too long
    // for the buffers.
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &dataSize) != ERROR_SUCCESS)
      break;
    // A DWORD is read from the first four bytes and written in decimal, e.g. CmdTmout 180000
    // becomes "180000".
    values[name] = type == REG_DWORD ? std::to_string(*reinterpret_cast<DWORD*>(data))
                                     : std::string(data);
  }
  RegCloseKey(key);
  return values;
}

// Counts the threads of this process from a system-wide thread snapshot, so a wizard's leftover
// threads can be noticed.
int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// A printer that wants a password: every request is answered with HTTP 401
// once its header has come.
class PasswordPrinter {
 public:
  PasswordPrinter() : address_(UniqueLoopbackAddress()) {
    // Port 0 lets the system choose a free port, which ListenOn stores in port_. The thread starts
    // only when listening succeeded.
    listener_ = ListenOn(address_.c_str(), 0, 0, &port_);
    if (listener_ != INVALID_SOCKET) thread_ = Thread([this] { Run(); });
  }
  ~PasswordPrinter() {
    // Run checks stop_ between accepts, waiting at most 100 ms at a time. Join can still wait
    // while a client is being served, for up to 5 s of reading and 2 s of closing.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
  }
  std::string url() const {
    return "http://" + address_ + ":" + std::to_string(port_) + "/ipp/print";
  }
  // answered_ is atomic because Run counts on its own thread while the test reads it.
  int answered() const { return answered_; }

 private:
  void Run() {
    while (!stop_) {
      if (!Readable(listener_, 100)) continue;
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      std::string request;
      char buffer[2048];
      // Reads until the blank line that ends the HTTP header, or until the client is silent for 5
      // s; any body is left unread.
      while (request.find("\r\n\r\n") == std::string::npos && Readable(client, 5000)) {
        int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, got);
      }
      const char answer[] =
          "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"printer\"\r\n"
          "Content-Length: 0\r\n\r\n";
      // sizeof counts the terminating NUL, which must not be sent.
      send(client, answer, sizeof answer - 1, 0);
      ++answered_;
      shutdown(client, 1);  // no more to send
      // Shuts down sending, then gives the client up to 2 s to read the answer and close before
      // the socket goes.
      Readable(client, 2000);
      closesocket(client);
    }
  }

  std::string address_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  Thread thread_;
};

class IppWizard : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override { return wizard_test::AllKindsOffered(); }

  // SetUp and TearDown both switch the system proxy off, so the proxy one test sets never reaches
  // the next.
  void SetUp() override {
    MonitorTest::SetUp();
    SetSystemProxy(0, nullptr);
  }
  void TearDown() override {
    SetSystemProxy(0, nullptr);
    MonitorTest::TearDown();
  }

  // Type page -> (connection page, LAN) -> proxy page.
  HWND ToProxyPage(WizardSession& wizard) {
    PressButton(wizard.Page(IDC_TYPE_IPP), IDC_TYPE_IPP);
    wizard.Next();
    // The connection page appears only sometimes. When it is absent, Next from the type page leads
    // straight to the proxy page.
    if (HWND connection = WaitForChildDialogWithControl(wizard.frame(), IDC_CONN_LAN, 2000)) {
      PressButton(connection, IDC_CONN_LAN);
      wizard.Next();
    }
    // Null when the proxy page was not reached, and callers assert on it.
    return wizard.Page(IDC_PROXY_GROUP);
  }
  // The URL typed on the URL page, then Next.
  HWND TestUrl(WizardSession& wizard, const std::string& url) {
    HWND page = wizard.Page(IDC_URL_FIELD);
    if (!page) return nullptr;
    // Next from the URL page checks the URL and, if it is accepted, starts the connection test.
    SetControlText(page, IDC_URL_FIELD, url.c_str());
    wizard.Next();
    return page;
  }
  // The message box's text, answered with this button.
  static std::string Answer(int button) {
    HWND box = WaitForDialog(wizard_test::kMessageCaption, kTestEndsMs);
    // The text returned in place of a message makes the comparisons fail with a readable reason.
    if (!box) return "(no message box)";
    std::string text = MessageText(box);
    ClickButton(box, button);
    WaitUntilClosed(box);
    return text;
  }
  // The page the connection test leads to, once the frame has moved there.
  static HWND PageAfterTest(WizardSession& wizard, int controlId) {
    // The connection test may take up to kTestEndsMs before the frame moves on.
    if (!WaitForChildDialogWithControl(wizard.frame(), controlId, kTestEndsMs)) return nullptr;
    return wizard.Page(controlId);
  }
  static bool Busy(WizardSession& wizard, HWND urlPage) {
    // Busy only when all four hold: Next and Back disabled, the URL field disabled and the busy
    // text shown.
    return !IsControlEnabled(wizard.frame(), IDC_WIZ_NEXT) &&
           !IsControlEnabled(wizard.frame(), IDC_WIZ_BACK) &&
           !IsControlEnabled(urlPage, IDC_URL_FIELD) && IsControlVisible(urlPage, IDC_URL_BUSY_TEXT);
  }
};

TEST_F(IppWizard, ConnectionTestShowsMakeAndModelAndThePortIsCreatedAndPrints) {
  RealIppPrinter printer("", "", "/bin/true");
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  HWND proxy = ToProxyPage(wizard);
  ASSERT_TRUE(proxy);
  EXPECT_TRUE(IsButtonChecked(proxy, IDC_PROXY_NO)) << "no proxy in the system";
  EXPECT_FALSE(IsControlEnabled(proxy, IDC_PROXY_ADDRESS));
  wizard.Next();
  HWND urlPage = wizard.Page(IDC_URL_FIELD);
  ASSERT_TRUE(urlPage);
  EXPECT_EQ("http://", ControlText(urlPage, IDC_URL_FIELD));
  EXPECT_FALSE(IsControlVisible(urlPage, IDC_URL_BUSY_ICON));
  TestUrl(wizard, printer.url());

  HWND name = PageAfterTest(wizard, IDC_NAME_LABEL);
  ASSERT_TRUE(name) << "the test passed without a question";
  // The name page proposes the URL's first 38 characters; a shorter URL is proposed whole.
  EXPECT_EQ(printer.url().substr(0, 38), ControlText(name, IDC_NAME_FIELD));
  EXPECT_FALSE(IsControlVisible(urlPage, IDC_URL_BUSY_ICON)) << "the icon is put away";
  SetControlText(name, IDC_NAME_FIELD, "IPPWIZ:");
  wizard.Next();
  HWND finish = wizard.Page(IDC_IPPF_PRINTER);
  ASSERT_TRUE(finish);
  EXPECT_EQ("Zortest Laser 9", ControlText(finish, IDC_IPPF_PRINTER));
  EXPECT_EQ(printer.url(), ControlText(finish, IDC_IPPF_URL));
  EXPECT_EQ("IPPWIZ:", ControlText(finish, IDC_IPPF_NAME));
  EXPECT_EQ("Finish", wizard.NextText());
  wizard.Next();
  EXPECT_EQ(0, wizard.Result());

  auto values = KeyValues(HKEY_LOCAL_MACHINE, portKey("IPPWIZ:"));
  // With no proxy chosen, the port is stored with UseProxy 0, no chunking, en-us and a command
  // timeout of 180000.
  EXPECT_EQ(printer.url(), values["URL"]);
  EXPECT_EQ("0", values["UseProxy"]);
  EXPECT_EQ("0", values["Chunked"]);
  EXPECT_EQ("en-us", values["Language"]);
  EXPECT_EQ("180000", values["CmdTmout"]);

  // The port as the wizard left it, with no other help, carries a job.
  EXPECT_EQ("", PrintPostScriptWhole(*this, "IPPWIZ:", 300000, printer));
}

TEST_F(IppWizard, RefusedAndUnreachableUrlsSayWhyAndTheWizardStaysUsable) {
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  ASSERT_TRUE(ToProxyPage(wizard));
  wizard.Next();
  HWND urlPage = TestUrl(wizard, "ftp://printer/queue");
  ASSERT_TRUE(urlPage);
  // An ftp URL is refused before any connection is tried, and focus returns to the URL field.
  EXPECT_EQ("The URL entered is not valid.", AnswerMessage());
  wizard.Page(IDC_URL_FIELD);  // the page has taken the answer
  EXPECT_EQ(GetDlgItem(urlPage, IDC_URL_FIELD), FocusedWindow(wizard.frame()));

  // Nobody listens there: the test ends at once and says so; No stays.
  std::string address = UniqueLoopbackAddress();
  uint16_t nobody = 0;
  // Listening on port 0 and closing at once yields a port that was free and now has no listener,
  // so the connection is refused quickly.
  closesocket(ListenOn(address.c_str(), 0, 0, &nobody));
  ASSERT_NE(0, nobody);
  std::string url = "http://" + address + ":" + std::to_string(nobody) +
                    "/printers/long-queue-name";
  DWORD start = GetTickCount();
  TestUrl(wizard, url);
  // The message offers to add the port anyway; No keeps the wizard on the URL page.
  std::string text = Answer(IDNO);
  wizard.Page(IDC_URL_FIELD);
  EXPECT_NE(std::string::npos, text.find("could not be reached")) << text;
  // Refused connections must end the test well within the 30 s allowed.
  EXPECT_LT(GetTickCount() - start, kTestEndsMs);
  EXPECT_FALSE(Busy(wizard, urlPage));
  EXPECT_TRUE(IsControlEnabled(wizard.frame(), IDC_WIZ_NEXT));
  EXPECT_EQ(GetDlgItem(urlPage, IDC_URL_FIELD), FocusedWindow(wizard.frame()));

  // Yes adds it all the same, without a printer name.
  wizard.Next();
  Answer(IDYES);
  HWND name = PageAfterTest(wizard, IDC_NAME_LABEL);
  ASSERT_TRUE(name);
  EXPECT_EQ(url.substr(0, 38), ControlText(name, IDC_NAME_FIELD));
  wizard.Next();
  HWND finish = wizard.Page(IDC_IPPF_PRINTER);
  ASSERT_TRUE(finish);
  // No printer answered, so the finish page names none.
  EXPECT_EQ("", ControlText(finish, IDC_IPPF_PRINTER));
  // Back from the finish page leads to the name page, and Back again to the URL page.
  wizard.Back();
  wizard.Back();
  ASSERT_TRUE(wizard.Page(IDC_URL_FIELD)) << "Back from the name page: the URL page";
  wizard.Back();
  ASSERT_TRUE(wizard.Page(IDC_PROXY_GROUP)) << "LAN without a system proxy: the proxy page";
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(IppWizard, PrinterThatWantsAPasswordPassesTheTestWithoutAQuestion) {
  PasswordPrinter printer;
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  ASSERT_TRUE(ToProxyPage(wizard));
  wizard.Next();
  TestUrl(wizard, printer.url());
  HWND name = PageAfterTest(wizard, IDC_NAME_LABEL);
  ASSERT_TRUE(name) << "no message, straight on to the name";
  // One request was answered with 401, and the wizard treated that answer as a reachable printer.
  EXPECT_EQ(1, printer.answered());
  EXPECT_FALSE(FindVisibleDialog(wizard_test::kMessageCaption));
  wizard.Next();
  HWND finish = wizard.Page(IDC_IPPF_PRINTER);
  ASSERT_TRUE(finish);
  EXPECT_EQ("", ControlText(finish, IDC_IPPF_PRINTER)) << "it did not say what it is";
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(IppWizard, PrinterIsReachedThroughTheSystemsProxy) {
  RealIppPrinter printer;
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  RecordingProxy proxy(UniqueLoopbackAddress());
  ASSERT_TRUE(proxy.listening());
  // The system proxy lists one server per scheme. The wizard must take only the http= entry's
  // address and port.
  std::string server = std::string("ftp=ftp.example:21;http=") + proxy.address() + ":" +
                       std::to_string(proxy.port()) + ";https=secure.example:443";
  SetSystemProxy(1, server.c_str());

  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  HWND page = ToProxyPage(wizard);
  ASSERT_TRUE(page) << "a system proxy leads from the type page to the proxy page";
  EXPECT_TRUE(IsButtonChecked(page, IDC_PROXY_YES));
  EXPECT_EQ(proxy.address(), ControlText(page, IDC_PROXY_ADDRESS));
  EXPECT_EQ(std::to_string(proxy.port()), ControlText(page, IDC_PROXY_PORT));
  EXPECT_NE(std::string::npos, ControlText(page, IDC_PROXY_EXPLANATION).find("proxy server below"));

  // An empty proxy address is refused with a message, and focus returns to the address field.
  SetControlText(page, IDC_PROXY_ADDRESS, "");
  wizard.Next();
  EXPECT_EQ("Enter the address of the proxy server.", AnswerMessage());
  wizard.Page(IDC_PROXY_GROUP);
  EXPECT_EQ(GetDlgItem(page, IDC_PROXY_ADDRESS), FocusedWindow(wizard.frame()));
  SetControlText(page, IDC_PROXY_ADDRESS, proxy.address());
  // A port that is not a number is refused in the same way.
  SetControlText(page, IDC_PROXY_PORT, "80x");
  wizard.Next();
  EXPECT_EQ("Enter the port number of the proxy server.", AnswerMessage());
  SetControlText(page, IDC_PROXY_PORT, std::to_string(proxy.port()).c_str());
  wizard.Next();

  TestUrl(wizard, printer.url());
  HWND name = PageAfterTest(wizard, IDC_NAME_LABEL);
  ASSERT_TRUE(name);
  SetControlText(name, IDC_NAME_FIELD, "IPPPROXY:");
  wizard.Next();
  HWND finish = wizard.Page(IDC_IPPF_PRINTER);
  ASSERT_TRUE(finish);
  EXPECT_EQ("Zortest Laser 9", ControlText(finish, IDC_IPPF_PRINTER));
  wizard.Next();
  EXPECT_EQ(0, wizard.Result());

  auto lines = proxy.requestLines();
  // The connection test went through the proxy exactly once, as a POST naming the printer's full
  // URL.
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("POST " + printer.url() + " HTTP/1.1", lines[0]);
  auto values = KeyValues(HKEY_LOCAL_MACHINE, portKey("IPPPROXY:"));
  // The chosen proxy is stored with the port: UseProxy 1, its address in ProxyName and its port in
  // ProxyNum.
  EXPECT_EQ("1", values["UseProxy"]);
  EXPECT_EQ(proxy.address(), values["ProxyName"]);
  EXPECT_EQ(std::to_string(proxy.port()), values["ProxyNum"]);
}

TEST_F(IppWizard, CancelDuringTheTestStopsItAndWritesNothing) {
  // The sink accepts the connection and records what it receives, so the connection test waits on
  // it.
  TcpSink silent(SinkScript(), UniqueLoopbackAddress());
  ASSERT_TRUE(silent.listening());
  // Counted after the sink is listening and before the wizard opens, so only threads the wizard
  // starts raise the count.
  int threadsBefore = ThreadsOfThisProcess();
  {
    WizardSession wizard(*this);
    ASSERT_TRUE(wizard.frame());
    ASSERT_TRUE(ToProxyPage(wizard));
    wizard.Next();
    HWND urlPage = TestUrl(wizard, std::string("http://") + silent.address() + ":" +
                                       std::to_string(silent.port()) + "/ipp/print");
    ASSERT_TRUE(urlPage);
    // Waits until the test's request has actually arrived, so Cancel falls in the middle of the
    // test.
    ASSERT_TRUE(silent.WaitReceived(1, kTestEndsMs)) << "the request reached the printer";
    EXPECT_TRUE(Busy(wizard, urlPage));
    EXPECT_TRUE(IsControlVisible(urlPage, IDC_URL_BUSY_ICON));
    EXPECT_TRUE(IsControlEnabled(wizard.frame(), IDCANCEL));

    DWORD start = GetTickCount();
    wizard.Cancel();
    // Cancel must end the wizard with ERROR_CANCELLED even while the test waits for an answer.
    EXPECT_EQ(ERROR_CANCELLED, wizard.Result(kTestEndsMs));
    EXPECT_LT(GetTickCount() - start, kTestEndsMs);
    EXPECT_TRUE(silent.WaitEnded(1, 5000)) << "the test's connection is closed";
  }
  HKEY ports;
  DWORD keys = 0;
  // When the ports key is missing, keys stays 0 and counts as no port written.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portsKey().c_str(), 0, KEY_READ, &ports) == 0) {
    RegQueryInfoKeyA(ports, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(ports);
  }
  EXPECT_EQ(0u, keys) << "no port was written";
  DWORD waited = GetTickCount();
  while (ThreadsOfThisProcess() > threadsBefore && GetTickCount() - waited < 5000) Sleep(50);
  EXPECT_LE(ThreadsOfThisProcess(), threadsBefore) << "no thread is left behind";
}

}  // namespace
