// The Add Port wizard driven as a user drives it, through AddPort of a
// loaded monitor copy: ports added by hand and from the printer search,
// the picture and buttons at each step, refused input, Cancel, and one
// wizard at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_lpd.h"
#include "tests/support/loopback.h"
#include "tests/support/printer_sim.h"
#include "tests/support/tcp_sink.h"
#include "tests/wizard/wizard_session.h"

using namespace dialog_driver;
using wizard_test::AnswerMessage;
using wizard_test::ShownPicture;
using wizard_test::WaitForFocus;
using wizard_test::WizardSession;

namespace {

class AddPortWizard : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override { return wizard_test::AllKindsOffered(); }

  std::string RegText(const std::string& port, const char* value) {
    char text[300] = "";
    DWORD size = sizeof text;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(port).c_str(), 0, KEY_READ, &key) != 0)
      return "(no key)";
    RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return text;
  }
  DWORD RegNumber(const std::string& port, const char* value) {
    DWORD number = 0xFFFFFFFF, size = sizeof number;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portKey(port).c_str(), 0, KEY_READ, &key) != 0)
      return number;
    RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size);
    RegCloseKey(key);
    return number;
  }
  int PortKeys() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, portsKey().c_str(), 0, KEY_READ, &key) != 0) return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return static_cast<int>(count);
  }
  std::string Description(const std::string& port) {
    for (const PortRow& row : Ports())
      if (row.name == port) return row.description;
    return "(not listed)";
  }
  PrintReport PrintOn(const std::string& port, const std::string& data) {
    PrintRequest request;
    request.port = port;
    request.data = data;
    return Print(request);
  }

  // Type page -> Raw page with the host typed in.
  HWND ToRawPage(WizardSession& wizard, const char* host) {
    PressButton(wizard.Page(IDC_TYPE_RAW), IDC_TYPE_RAW);
    wizard.Next();
    HWND page = wizard.Page(IDC_RAW_SEARCH);
    if (page) SetControlText(page, IDC_HOST_FIELD, host);
    return page;
  }
};

TEST_F(AddPortWizard, RawPortTypedByHandIsAddedAndPrints) {
  TcpSink printer(SinkScript(), UniqueLoopbackAddress(), 9100);
  ASSERT_TRUE(printer.listening());
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  ToRawPage(wizard, printer.address());
  wizard.Next();
  HWND name = wizard.Page(IDC_NAME_LABEL);
  ASSERT_TRUE(name);
  const std::string proposed = std::string(printer.address()) + "_9100";
  EXPECT_EQ(proposed, ControlText(name, IDC_NAME_FIELD));
  wizard.Next();
  HWND finish = wizard.Page(IDC_RAWF_NAME_LABEL);
  ASSERT_TRUE(finish);
  EXPECT_EQ(printer.address(), ControlText(finish, IDC_HOST_FIELD));
  EXPECT_EQ(proposed, ControlText(finish, IDC_NAME_FIELD));
  EXPECT_EQ("Finish", wizard.NextText());
  wizard.Next();
  EXPECT_EQ(0, wizard.Result());

  EXPECT_EQ(3u, RegNumber(proposed, "PrintMode"));
  EXPECT_EQ(printer.address(), RegText(proposed, "HostName"));
  EXPECT_EQ(9100u, RegNumber(proposed, "PortNum"));
  EXPECT_EQ("VQ-MRD0000000000 Network Printer Raw Port", Description(proposed));
  const std::string data = "%!PS raw job through the wizard's port\n" + std::string(40000, 'r');
  PrintReport report = PrintOn(proposed, data);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  ASSERT_TRUE(printer.WaitEnded(1, 10000));
  EXPECT_TRUE(printer.AllBytes() == data);
}

TEST_F(AddPortWizard, LprPortWithItsOwnNameIsAddedAndPrints) {
  FakeLpd lpd;
  ASSERT_TRUE(lpd.listening());
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  EXPECT_TRUE(IsButtonChecked(wizard.Page(IDC_TYPE_LPR), IDC_TYPE_LPR)) << "LPR is the default";
  wizard.Next();
  HWND page = wizard.Page(IDC_LPR_SEARCH);
  ASSERT_TRUE(page);
  EXPECT_EQ("lp", ControlText(page, IDC_LPR_QUEUE)) << "the first default queue is chosen";
  SetControlText(page, IDC_HOST_FIELD, lpd.address());
  SendMessageA(GetDlgItem(page, IDC_LPR_QUEUE), CB_SELECTSTRING, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>("lp_p1"));
  wizard.Next();
  HWND name = wizard.Page(IDC_NAME_LABEL);
  ASSERT_TRUE(name);
  EXPECT_EQ(std::string(lpd.address()) + ":lp_p1", ControlText(name, IDC_NAME_FIELD));
  SetControlText(name, IDC_NAME_FIELD, "Office LPR");
  wizard.Next();
  HWND finish = wizard.Page(IDC_LPRF_NAME);
  ASSERT_TRUE(finish);
  EXPECT_EQ(lpd.address(), ControlText(finish, IDC_LPRF_HOST));
  EXPECT_EQ("lp_p1", ControlText(finish, IDC_LPRF_QUEUE));
  EXPECT_EQ("Office LPR", ControlText(finish, IDC_LPRF_NAME));
  wizard.Next();
  EXPECT_EQ(0, wizard.Result());

  EXPECT_EQ(0u, RegNumber("Office LPR", "PrintMode"));
  EXPECT_EQ(lpd.address(), RegText("Office LPR", "HostName"));
  EXPECT_EQ("lp_p1", RegText("Office LPR", "PortName"));
  EXPECT_EQ(19541u, RegNumber("Office LPR", "PortNum"));
  EXPECT_EQ(1u, RegNumber("Office LPR", "NonRFCPorts"));
  EXPECT_EQ("VQ-MRD0000000000 Network Printer LPR Port", Description("Office LPR"));
  const std::string data = "%!PS lpr job through the wizard's port\n" + std::string(30000, 'l');
  PrintReport report = PrintOn("Office LPR", data);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  ASSERT_TRUE(lpd.WaitEnded(1, 10000));
  std::vector<LpdJob> jobs = lpd.jobs();
  ASSERT_EQ(1u, jobs.size());
  EXPECT_EQ("\x02lp_p1\n", jobs[0].queueCommand);
  EXPECT_TRUE(jobs[0].data == data);
}

// The queue names the LPR page offers, in order, and the one chosen.
std::vector<std::string> QueueChoices(HWND page, std::string* chosen) {
  HWND box = GetDlgItem(page, IDC_LPR_QUEUE);
  std::vector<std::string> names;
  int count = static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char name[64] = "";
    if (SendMessageA(box, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof name))
      SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
    names.push_back(name);
  }
  *chosen = ControlText(page, IDC_LPR_QUEUE);
  return names;
}

TEST_F(AddPortWizard, LprPortFromTheSearchTakesThePrintServersQueues) {
  FakeLpd lpd;
  ASSERT_TRUE(lpd.listening());
  // The print server answers the search from the daemon's address and
  // reports three ports, one of them unknown to the port name map.
  PrinterSim server({"--device", lpd.address(), "00:80:92:00:00:31", "PS-1000 Server",
                     "--port-names", "COM1,USB9,LPT1"});
  ASSERT_TRUE(server.running()) << server.whyNot();
  ASSERT_TRUE(wizard_test::ListForSearch(folder(), lpd.address()));

  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  wizard.Next();
  HWND page = wizard.Page(IDC_LPR_SEARCH);
  ASSERT_TRUE(page);
  ASSERT_TRUE(wizard_test::ChooseFirstFoundDevice(page, IDC_LPR_SEARCH));

  EXPECT_EQ(lpd.address(), ControlText(page, IDC_HOST_FIELD));
  std::string chosen;
  std::vector<std::string> queues = QueueChoices(page, &chosen);
  for (DWORD start = GetTickCount(); queues.size() != 2 && GetTickCount() - start < 10000;) {
    Sleep(50);
    queues = QueueChoices(page, &chosen);
  }
  EXPECT_EQ((std::vector<std::string>{"lp_p1", "lp_s1"}), queues) << "sorted; USB9 left out";
  EXPECT_EQ("lp_p1", chosen);
  wizard.Next();
  HWND name = wizard.Page(IDC_NAME_LABEL);
  ASSERT_TRUE(name);
  const std::string proposed = std::string(lpd.address()) + ":lp_p1";
  EXPECT_EQ(proposed, ControlText(name, IDC_NAME_FIELD));
  wizard.Next();
  ASSERT_TRUE(wizard.Page(IDC_LPRF_NAME));
  wizard.Next();
  EXPECT_EQ(0, wizard.Result());

  EXPECT_EQ("lp_p1", RegText(proposed, "PortName"));
  EXPECT_EQ(19541u, RegNumber(proposed, "PortNum")) << "the port the server answered from";
  const std::string data = "%!PS found by the search\n" + std::string(20000, 's');
  PrintReport report = PrintOn(proposed, data);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  ASSERT_TRUE(lpd.WaitEnded(1, 10000));
  ASSERT_EQ(1u, lpd.jobs().size());
  EXPECT_EQ("\x02lp_p1\n", lpd.jobs()[0].queueCommand);
  EXPECT_TRUE(lpd.jobs()[0].data == data);
}

TEST_F(AddPortWizard, BackAndNextSetPictureAndButtonsForEachPage) {
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  HWND type = wizard.Page(IDC_TYPE_LPR);
  EXPECT_TRUE(IsControlVisible(type, IDC_TYPE_EMAIL)) << "SMTP is set: four kinds";
  EXPECT_EQ(IDB_WIZARD_TYPE, ShownPicture(wizard.frame(), module(), IDB_WIZARD_TYPE));
  EXPECT_FALSE(wizard.BackEnabled());
  EXPECT_EQ(GetDlgItem(wizard.frame(), IDC_WIZ_NEXT), FocusedWindow(wizard.frame()));

  wizard.Next();  // LPR
  ASSERT_TRUE(wizard.Page(IDC_LPR_SEARCH));
  EXPECT_EQ(IDB_WIZARD_LPR, ShownPicture(wizard.frame(), module(), IDB_WIZARD_LPR));
  EXPECT_TRUE(wizard.BackEnabled());
  SetControlText(wizard.Page(IDC_LPR_SEARCH), IDC_HOST_FIELD, "127.0.0.1");
  wizard.Back();
  ASSERT_TRUE(wizard.Page(IDC_TYPE_LPR));
  EXPECT_EQ(IDB_WIZARD_TYPE, ShownPicture(wizard.frame(), module(), IDB_WIZARD_TYPE));
  EXPECT_FALSE(wizard.BackEnabled());
  wizard.Next();
  EXPECT_EQ("", ControlText(wizard.Page(IDC_LPR_SEARCH), IDC_HOST_FIELD))
      << "going back empties the LPR page";
  wizard.Back();

  ToRawPage(wizard, "127.0.0.1");
  EXPECT_EQ(IDB_WIZARD_LETTER, ShownPicture(wizard.frame(), module(), IDB_WIZARD_LETTER));
  EXPECT_TRUE(wizard.BackEnabled());
  wizard.Next();
  ASSERT_TRUE(wizard.Page(IDC_NAME_LABEL));
  EXPECT_EQ("&Next >", wizard.NextText());
  EXPECT_EQ(IDB_WIZARD_LETTER, ShownPicture(wizard.frame(), module(), IDB_WIZARD_LETTER))
      << "the name page keeps the picture";
  wizard.Next();
  ASSERT_TRUE(wizard.Page(IDC_RAWF_NAME_LABEL));
  EXPECT_EQ("Finish", wizard.NextText());
  wizard.Back();
  ASSERT_TRUE(wizard.Page(IDC_NAME_LABEL));
  EXPECT_EQ("&Next >", wizard.NextText()) << "Back from a finish page restores Next";
  wizard.Back();
  ASSERT_TRUE(wizard.Page(IDC_RAW_SEARCH));
  wizard.Back();

  // IPP without a proxy: the connection page, then the proxy page.
  PressButton(wizard.Page(IDC_TYPE_IPP), IDC_TYPE_IPP);
  wizard.Next();
  HWND connection = wizard.Page(IDC_CONN_MODEM);
  ASSERT_TRUE(connection);
  EXPECT_EQ(IDB_WIZARD_NETWORK, ShownPicture(wizard.frame(), module(), IDB_WIZARD_NETWORK));
  EXPECT_TRUE(IsButtonChecked(connection, IDC_CONN_MODEM));
  PressButton(connection, IDC_CONN_LAN);
  wizard.Next();
  ASSERT_TRUE(wizard.Page(IDC_PROXY_GROUP));
  wizard.Back();
  connection = wizard.Page(IDC_CONN_MODEM);
  ASSERT_TRUE(connection);
  EXPECT_TRUE(IsControlEnabled(wizard.frame(), IDC_WIZ_NEXT));
  EXPECT_TRUE(IsButtonChecked(connection, IDC_CONN_LAN)) << "the choice is kept";
  EXPECT_EQ(GetDlgItem(connection, IDC_CONN_LAN), FocusedWindow(wizard.frame()));
  wizard.Back();
  ASSERT_TRUE(wizard.Page(IDC_TYPE_LPR));
  EXPECT_FALSE(wizard.BackEnabled());
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

TEST_F(AddPortWizard, BadInputIsRefusedWithItsMessageAndTheFocusOnTheField) {
  ASSERT_TRUE(AddPort(RawPort("TAKEN1:", "127.0.0.1", 9100)));
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  HWND raw = ToRawPage(wizard, "");
  ASSERT_TRUE(raw);
  struct HostCase {
    const char* host;
    const char* message;
  } hosts[] = {
      {"", "Enter the IP address or host name."},
      {"192.168.1.300", "The IP address or host name entered is not valid."},
      {"no-such-printer.invalid", "The IP address or host name entered is not valid."},
  };
  for (const HostCase& c : hosts) {
    SetControlText(raw, IDC_HOST_FIELD, c.host);
    wizard.Next();
    EXPECT_EQ(c.message, AnswerMessage(10000)) << c.host;
    EXPECT_EQ(GetDlgItem(raw, IDC_HOST_FIELD),
              WaitForFocus(wizard.frame(), GetDlgItem(raw, IDC_HOST_FIELD))) << c.host;
    EXPECT_TRUE(IsWindowVisible(raw)) << "the page stays";
  }
  SetControlText(raw, IDC_HOST_FIELD, "127.0.0.1");
  wizard.Next();
  HWND name = wizard.Page(IDC_NAME_LABEL);
  ASSERT_TRUE(name);
  struct NameCase {
    const char* name;
    const char* message;
  } names[] = {
      {"", "Enter the name of the port to print to."},
      {"taken1:", "The printer port taken1: already exists."},
  };
  for (const NameCase& c : names) {
    SetControlText(name, IDC_NAME_FIELD, c.name);
    wizard.Next();
    EXPECT_EQ(c.message, AnswerMessage()) << c.name;
    EXPECT_EQ(GetDlgItem(name, IDC_NAME_FIELD),
              WaitForFocus(wizard.frame(), GetDlgItem(name, IDC_NAME_FIELD))) << c.name;
    EXPECT_TRUE(IsWindowVisible(name));
  }
  const std::string longName(50, 'n');
  SetControlText(name, IDC_NAME_FIELD, "");
  SendMessageA(GetDlgItem(name, IDC_NAME_FIELD), EM_REPLACESEL, FALSE,
               reinterpret_cast<LPARAM>(longName.c_str()));
  EXPECT_EQ(std::string(38, 'n'), ControlText(name, IDC_NAME_FIELD)) << "38 characters at most";
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
  EXPECT_EQ(1, PortKeys());
}

TEST_F(AddPortWizard, CancelAtAnyStepAddsNothing) {
  // How far to go before Cancel: the LPR path's pages, then the Raw path's.
  struct Step {
    bool raw;
    int steps;  // Next presses after the kind page is reached
  } cases[] = {{false, -1}, {false, 0}, {false, 1}, {false, 2}, {true, 0}, {true, 1}, {true, 2}};
  for (const Step& c : cases) {
    WizardSession wizard(*this);
    ASSERT_TRUE(wizard.frame());
    if (c.steps >= 0) {
      if (c.raw) {
        ToRawPage(wizard, "127.0.0.1");
      } else {
        wizard.Next();
        SetControlText(wizard.Page(IDC_LPR_SEARCH), IDC_HOST_FIELD, "127.0.0.1");
      }
      for (int i = 0; i < c.steps; ++i) {
        wizard.Next();
        wizard.Page(i == 0 ? IDC_NAME_LABEL : (c.raw ? IDC_RAWF_NAME_LABEL : IDC_LPRF_NAME));
      }
    }
    wizard.Cancel();
    EXPECT_EQ(ERROR_CANCELLED, wizard.Result()) << c.raw << " " << c.steps;
    EXPECT_TRUE(wizard.Closed());
    EXPECT_EQ(0, PortKeys()) << c.raw << " " << c.steps;
    EXPECT_TRUE(PortNames().empty());
  }
}

TEST_F(AddPortWizard, SecondAddPortWhileOpenIsRefusedAndTheMutexIsHeld) {
  const std::string mutexName = "Add " + monitorName();
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  HANDLE held = OpenMutexA(SYNCHRONIZE, FALSE, mutexName.c_str());
  EXPECT_TRUE(held != nullptr) << "the wizard holds \"Add <monitor>\"";
  if (held) CloseHandle(held);

  std::string name = monitorName();
  Worker second([&] {
    HostWindow owner("second caller");
    return table().AddPort(nullptr, owner.handle(), &name[0]);
  });
  EXPECT_EQ("The Add Port wizard is already open.", AnswerMessage());
  EXPECT_EQ(TRUE, second.Join());
  EXPECT_TRUE(IsWindowVisible(wizard.frame())) << "the first wizard goes on";
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
  held = OpenMutexA(SYNCHRONIZE, FALSE, mutexName.c_str());
  EXPECT_TRUE(held == nullptr) << "released when the wizard ends";
  if (held) CloseHandle(held);
}

}  // namespace

namespace {

class AddPortWizardWithoutMail : public MonitorTest {};

TEST_F(AddPortWizardWithoutMail, OffersThreeKindsAndSaysSo) {
  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  HWND type = wizard.Page(IDC_TYPE_LPR);
  ASSERT_TRUE(type);
  EXPECT_FALSE(IsControlVisible(type, IDC_TYPE_EMAIL));
  EXPECT_FALSE(IsControlEnabled(type, IDC_TYPE_EMAIL));
  EXPECT_EQ(std::string::npos, ControlText(type, IDC_TYPE_EXPLANATION).find("E-mail"));
  EXPECT_NE(std::string::npos, ControlText(type, IDC_TYPE_EXPLANATION).find("IPP also reaches"));
  wizard.Cancel();
  EXPECT_EQ(ERROR_CANCELLED, wizard.Result());
}

}  // namespace
