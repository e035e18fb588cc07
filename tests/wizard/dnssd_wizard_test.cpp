// Printers that announce themselves by DNS-SD, with real responders: CUPS'
// ippeveprinter registering itself and avahi-publish announcing an LPR
// daemon and a raw printer, through an Avahi that only this run's network
// namespace sees (script/dnssd-test makes it; elsewhere these tests skip).
// A port of each kind, added by choosing the printer in the search, prints
// to it byte for byte; spoolhost search --list names each printer once.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/support/dnssd_announcer.h"
#include "tests/support/loopback.h"
#include "tests/support/printer_sim.h"
#include "tests/support/real_ipp_printer.h"
#include "tests/support/real_lpd.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot.h"
#include "tests/support/tcp_sink.h"
#include "tests/support/unattended_print.h"
#include "tests/ui/ui_fixture.h"
#include "tests/wizard/wizard_session.h"

using namespace dialog_driver;
using wizard_test::ChooseFoundDevice;
using wizard_test::WizardSession;

namespace {

// Announced answers, and the follow-up questions for what they left out,
// take a moment even on loopback.
const DWORD kFoundMs = 8000;

// Appends the process id and a counter shared by every stem, so each announced name is distinct
// within this process and differs from another process's. For example, in process 4242
// Unique("zor-lpd") then Unique("Zor Line Printer") give "zor-lpd-4242-1" and "Zor Line
// Printer-4242-2".
std::string Unique(const char* stem) {
  static int n;
  return std::string(stem) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++n);
}

class DnssdPrinters : public MonitorTest {
 protected:
  MonitorFixtureOptions Options() const override { return wizard_test::AllKindsOffered(); }
  void SetUp() override {
    // The skip comes before MonitorTest::SetUp, so nothing of the base fixture is set up on a
    // machine without the responders.
    if (!DnssdRespondersHere()) GTEST_SKIP() << "needs the DNS-SD responders of script/dnssd-test";
    MonitorTest::SetUp();
    screenshot::PrepareIniFolder(folder());
    // Turns the system proxy off, so the IPP page's path through the wizard reaches the proxy page
    // with no proxy proposed.
    wizard_test::SetSystemProxy(0, nullptr);
  }
  // The texts of a row of the search list: address, MAC address, model.
  static std::vector<std::string> RowTexts(HWND search, const std::string& address) {
    // The list is searched by the text of its first column, which holds the address.
    HWND list = GetDlgItem(search, IDC_SEARCH_LIST);
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = address.c_str();
    int row = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(&find)));
    std::vector<std::string> texts;
    // When no row holds the address, row is -1 and the loop never runs. The empty vector then
    // fails the callers' comparisons, and it fails ASSERT_EQ(3u, ...) as well.
    for (int column = 0; row >= 0 && column < 3; ++column) texts.push_back(ListCellText(list, row, column));
    return texts;
  }
  // Type page (LPR preset) -> the LPR page.
  static HWND ToLprPage(WizardSession& wizard) {
    // Returns null when the wizard never opened, and every caller asserts on the result.
    if (!wizard.frame()) return nullptr;
    // LPR is already chosen on the type page, so a single Next leads to the LPR page.
    wizard.Next();
    return wizard.Page(IDC_LPR_SEARCH);
  }
  // Name page and finish page as proposed, then the port's outcome.
  void FinishAsProposed(WizardSession& wizard, const std::string& proposed) {
    HWND name = wizard.Page(IDC_NAME_LABEL);
    ASSERT_TRUE(name);
    // The name page must propose exactly the name the test computed from the chosen printer.
    EXPECT_EQ(proposed, ControlText(name, IDC_NAME_FIELD));
    wizard.Next();
    Sleep(300);
    wizard.Next();
    // 0 is the result when the port was added; a cancelled wizard gives ERROR_CANCELLED instead.
    EXPECT_EQ(0, wizard.Result());
  }
  PrintReport PrintOn(const std::string& port, const std::string& data) {
    PrintRequest request;
    request.port = port;
    request.data = data;
    return Print(request);
  }
};

TEST_F(DnssdPrinters, LprPortFromTheSearchTakesTheAnnouncedQueueAndPrints) {
  // The LPR daemon serves the queue "zq", and the announcement's rp key names that same queue. A
  // port that used any other queue would not deliver the job.
  RealLpd lpd("zq");
  ASSERT_TRUE(lpd.running()) << lpd.whyNot();
  // The host name is unique and ends in .local, and it resolves to the daemon's own address.
  // _printer._tcp is the LPR service type: ty gives the model and rp the queue.
  DnssdAnnouncer announced(Unique("zor-lpd") + ".local", lpd.address(),
                           {{Unique("Zor Line Printer"), "_printer._tcp", 515,
                             {"txtvers=1", "rp=zq", "ty=Zor Line 1"}}});
  ASSERT_TRUE(announced.running()) << announced.whyNot();

  WizardSession wizard(*this);
  HWND page = ToLprPage(wizard);
  ASSERT_TRUE(page);
  // Without the last argument, ChooseFoundDevice confirms the choice itself. The tests that pass
  // &search instead keep the dialog open and press OK themselves.
  ASSERT_TRUE(ChooseFoundDevice(page, IDC_LPR_SEARCH, lpd.address(), kFoundMs));
  EXPECT_EQ(lpd.address(), ControlText(page, IDC_HOST_FIELD));
  EXPECT_EQ("zq", ControlText(page, IDC_LPR_QUEUE)) << "the queue the printer announced";
  wizard.Next();
  const std::string proposed = std::string(lpd.address()) + ":zq";
  FinishAsProposed(wizard, proposed);

  const std::string data = PostScriptDocument(70000);
  PrintReport report = PrintOn(proposed, data);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  // Waits up to 20 s for as many bytes as were sent, then compares them with the document.
  EXPECT_TRUE(lpd.WaitOutput(data.size(), 20000) == data) << "the job did not arrive byte for byte";
}

// A print server that answers the search protocol and announces its LPR
// queue by DNS-SD is one row: its MAC address from the one, its model and
// queue from the other.
TEST_F(DnssdPrinters, DeviceAnsweringBothWaysIsOneRow) {
  // Each test uses a loopback address of its own, so rows from other printers never match it.
  const char* address = UniqueLoopbackAddress();
  PrinterSim server({"--device", address, "00:80:92:00:00:42", "PS-1000 Server"});
  ASSERT_TRUE(server.running()) << server.whyNot();
  ASSERT_TRUE(wizard_test::ListForSearch(folder(), address));
  DnssdAnnouncer announced(Unique("zor-both") + ".local", address,
                           {{Unique("Zor Both"), "_printer._tcp", 515, {"rp=lp_p1", "ty=Zor Server 1000"}}});
  ASSERT_TRUE(announced.running()) << announced.whyNot();

  WizardSession wizard(*this);
  HWND page = ToLprPage(wizard);
  ASSERT_TRUE(page);
  HWND search = nullptr;
  ASSERT_TRUE(ChooseFoundDevice(page, IDC_LPR_SEARCH, address, kFoundMs, &search));
  // Both protocols found the device, yet the list holds a single row for it.
  EXPECT_EQ(1, SendMessageA(GetDlgItem(search, IDC_SEARCH_LIST), LVM_GETITEMCOUNT, 0, 0));
  // The MAC address comes from the search protocol. The model is the announced ty, not the
  // simulator's "PS-1000 Server".
  EXPECT_EQ((std::vector<std::string>{address, "00:80:92:00:00:42", "Zor Server 1000"}),
            RowTexts(search, address));
  ClickButton(search, IDOK);
  ASSERT_TRUE(WaitUntilClosed(search));
  EXPECT_EQ(address, ControlText(page, IDC_HOST_FIELD));
  EXPECT_EQ("lp_p1", ControlText(page, IDC_LPR_QUEUE));
  wizard.Cancel();
  // Result waits for the wizard to end; after Cancel its value is not checked.
  wizard.Result();
}

TEST_F(DnssdPrinters, RawPortFromTheSearchTakesTheAnnouncedPortAndPrints) {
  const char* address = UniqueLoopbackAddress();
  // The sink listens on a port of its own choosing rather than 9100. The wizard can therefore only
  // learn it from the announcement.
  TcpSink printer(SinkScript(), address);
  ASSERT_TRUE(printer.listening());
  // _pdl-datastream._tcp is the raw service, and its port is the sink's.
  DnssdAnnouncer announced(Unique("zor-raw") + ".local", address,
                           {{Unique("Zor Raw Printer"), "_pdl-datastream._tcp", printer.port(),
                             {"ty=Zor Raw 1"}}});
  ASSERT_TRUE(announced.running()) << announced.whyNot();

  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  // Picks raw on the type page before leaving it.
  PressButton(wizard.Page(IDC_TYPE_RAW), IDC_TYPE_RAW);
  wizard.Next();
  HWND page = wizard.Page(IDC_RAW_SEARCH);
  ASSERT_TRUE(page);
  HWND search = nullptr;
  ASSERT_TRUE(ChooseFoundDevice(page, IDC_RAW_SEARCH, address, kFoundMs, &search));
  EXPECT_EQ((std::vector<std::string>{address, "", "Zor Raw 1"}), RowTexts(search, address))
      << "DNS-SD gives no MAC address";
  ClickButton(search, IDOK);
  ASSERT_TRUE(WaitUntilClosed(search));
  EXPECT_EQ(address, ControlText(page, IDC_HOST_FIELD));
  wizard.Next();
  const std::string proposed = std::string(address) + "_" + std::to_string(printer.port());
  FinishAsProposed(wizard, proposed);

  const std::string data = PostScriptDocument(90000);
  PrintReport report = PrintOn(proposed, data);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  // Waits for the job's connection to end before comparing, so AllBytes holds the whole job.
  ASSERT_TRUE(printer.WaitEnded(1, 10000));
  EXPECT_TRUE(printer.AllBytes() == data) << "the job did not arrive byte for byte";
}

TEST_F(DnssdPrinters, IppPageSearchFillsThePrinterUrlAndThePortPrints) {
  // This printer announces itself, and the search lists it at 127.0.0.1.
  RealIppPrinter printer("", "", "/bin/true", /*announce=*/true);
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  // A printer that speaks IPP only over TLS is listed, but gives no URL.
  const char* secureAddress = UniqueLoopbackAddress();
  // Only _ipps._tcp is announced here, so there is no plain HTTP service to build a URL from.
  DnssdAnnouncer secure(Unique("zor-secure") + ".local", secureAddress,
                        {{Unique("Zor Secure"), "_ipps._tcp", 443, {"rp=ipp/print", "ty=Zor Secure 1"}}});
  ASSERT_TRUE(secure.running()) << secure.whyNot();
  // Nor does a printer that speaks only LPR and raw.
  const char* lineAddress = UniqueLoopbackAddress();
  DnssdAnnouncer line(Unique("zor-line") + ".local", lineAddress,
                      {{Unique("Zor Line LPR"), "_printer._tcp", 515, {"rp=lp", "ty=Zor Line 5"}},
                       {Unique("Zor Line Raw"), "_pdl-datastream._tcp", 9100, {"ty=Zor Line 5"}}});
  ASSERT_TRUE(line.running()) << line.whyNot();

  WizardSession wizard(*this);
  ASSERT_TRUE(wizard.frame());
  PressButton(wizard.Page(IDC_TYPE_IPP), IDC_TYPE_IPP);
  wizard.Next();
  // The connection page does not always appear. The test waits up to 2 s for it and chooses LAN
  // only when it is shown.
  if (HWND connection = WaitForChildDialogWithControl(wizard.frame(), IDC_CONN_LAN, 2000)) {
    PressButton(connection, IDC_CONN_LAN);
    wizard.Next();
  }
  ASSERT_TRUE(wizard.Page(IDC_PROXY_GROUP));
  wizard.Next();
  HWND page = wizard.Page(IDC_URL_SEARCH);
  ASSERT_TRUE(page);

  // The secure-only printer first: refused with the reason, the URL kept.
  HWND search = nullptr;
  ASSERT_TRUE(ChooseFoundDevice(page, IDC_URL_SEARCH, secureAddress, kFoundMs, &search));
  std::vector<std::string> row = RowTexts(search, secureAddress);
  ASSERT_EQ(3u, row.size());
  // A printer offering only IPPS is marked in the model column.
  EXPECT_EQ("Zor Secure 1 (IPPS only)", row[2]);
  ClickButton(search, IDOK);
  ASSERT_TRUE(WaitUntilClosed(search));
  EXPECT_NE(std::string::npos, wizard_test::AnswerMessage().find("only over HTTPS"));
  EXPECT_EQ("http://", ControlText(page, IDC_URL_FIELD));
  ASSERT_TRUE(ChooseFoundDevice(page, IDC_URL_SEARCH, lineAddress, kFoundMs));
  // A device with only LPR and raw services gives a message instead of a URL.
  EXPECT_NE(std::string::npos, wizard_test::AnswerMessage().find("no IPP printer"));
  EXPECT_EQ("http://", ControlText(page, IDC_URL_FIELD));

  ASSERT_TRUE(ChooseFoundDevice(page, IDC_URL_SEARCH, "127.0.0.1", kFoundMs, &search));
  row = RowTexts(search, "127.0.0.1");
  ASSERT_EQ(3u, row.size());
  EXPECT_EQ("", row[1]);
  EXPECT_EQ("Zortest Laser 9", row[2]) << "the model from ty";
  screenshot::Shoot(search, "search-dnssd");
  ClickButton(search, IDOK);
  ASSERT_TRUE(WaitUntilClosed(search));
  const std::string url = "ipp://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
  EXPECT_EQ(url, ControlText(page, IDC_URL_FIELD));
  screenshot::Shoot(wizard.frame(), "wizard-ipp-url-searched");

  wizard.Next();  // the connection test
  // The connection test talks to the printer, so the name page is given up to 20 s to appear.
  ASSERT_TRUE(WaitForChildDialogWithControl(wizard.frame(), IDC_NAME_LABEL, 20000));
  HWND name = wizard.Page(IDC_NAME_LABEL);
  SetControlText(name, IDC_NAME_FIELD, "DNSSDIPP:");
  wizard.Next();
  HWND finish = wizard.Page(IDC_IPPF_PRINTER);
  ASSERT_TRUE(finish);
  EXPECT_EQ(url, ControlText(finish, IDC_IPPF_URL));
  EXPECT_EQ("Zortest Laser 9", ControlText(finish, IDC_IPPF_PRINTER));
  wizard.Next();
  EXPECT_EQ(0, wizard.Result());

  // An empty string means the 200000-byte PostScript job printed whole.
  EXPECT_EQ("", PrintPostScriptWhole(*this, "DNSSDIPP:", 200000, printer));
}

TEST_F(DnssdPrinters, SpoolhostListsEachPrinterOnceWithAddressModelAndUrl) {
  RealIppPrinter ipp("", "", "/bin/true", /*announce=*/true);
  ASSERT_TRUE(ipp.running()) << ipp.whyNot();
  // One device announcing LPR and raw under names of their own.
  const char* combined = UniqueLoopbackAddress();
  // One address announces LPR and raw under different instance names, and the listing must still
  // show it on one line.
  DnssdAnnouncer both(Unique("zor-combo") + ".local", combined,
                      {{Unique("Zor Combo LPR"), "_printer._tcp", 515, {"rp=lp1", "ty=Zor Combo 7"}},
                       {Unique("Zor Combo Raw"), "_pdl-datastream._tcp", 9100, {"ty=Zor Combo 7"}}});
  ASSERT_TRUE(both.running()) << both.whyNot();
  const char* secureAddress = UniqueLoopbackAddress();
  DnssdAnnouncer secure(Unique("zor-secure") + ".local", secureAddress,
                        {{Unique("Zor Secure"), "_ipps._tcp", 443, {"ty=Zor Secure 1"}}});
  ASSERT_TRUE(secure.running()) << secure.whyNot();
  // A text record so long that the server, text and address of this
  // printer cannot follow the pointers in the 512 bytes of a one-shot
  // answer: they are asked for.
  const char* bigAddress = UniqueLoopbackAddress();
  // The TXT record carries 300 bytes of padding on top of rp and ty. The printer must still be
  // listed with a URL built from rp.
  DnssdAnnouncer big(Unique("zor-big") + ".local", bigAddress,
                     {{Unique("Zor Big"), "_ipp._tcp", 8631,
                       {"rp=printers/big", "ty=Zor Big 2", "note=" + std::string(200, 'n'),
                        "info=" + std::string(100, 'i')}}});
  ASSERT_TRUE(big.running()) << big.whyNot();
  // One whose text record no one-shot answer can hold: listed, but with no
  // URL made up without its path.
  const char* hugeAddress = UniqueLoopbackAddress();
  const std::string hugeName = Unique("Zor Huge");
  // The record has no ty, so the printer can only be recognised by its instance name. No ipp URL
  // is expected, because its path cannot be read.
  DnssdAnnouncer huge(Unique("zor-huge") + ".local", hugeAddress,
                      {{hugeName, "_ipp._tcp", 8632,
                        {"rp=printers/huge", "note=" + std::string(240, 'n'),
                         "UUID=" + std::string(200, 'u')}}});
  ASSERT_TRUE(huge.running()) << huge.whyNot();

  std::string out;
  // Runs spoolhost with this fixture's monitor DLL, so the search is the monitor's own.
  std::string host = "\"" + ui_test::ProgramDir() + "\\spoolhost.exe\" --monitor \"" + dllPath() + "\" ";
  ASSERT_EQ(0, RunProgram(host + "search --list --seconds 3", &out)) << out;
  auto lineOf = [&out](const std::string& address) {
    size_t at = out.find("\n" + address + " ");
    // A second match means the printer was listed twice. When there is no first match, at + 1
    // wraps to 0, this find fails too, and only "(not listed)" reports it.
    EXPECT_EQ(std::string::npos, out.find("\n" + address + " ", at + 1)) << address << " twice\n" << out;
    if (at == std::string::npos) return std::string("(not listed)");
    // Takes the text from after the newline up to the next one. With no later newline the length
    // is huge and substr stops at the end of the output.
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  };
  std::string line = lineOf("127.0.0.1");
  EXPECT_NE(std::string::npos, line.find("Zortest Laser 9")) << line;
  // Only IPP and IPPS are named after the URL, because the printer's LPR service, announced at
  // port 0, counts as none.
  EXPECT_NE(std::string::npos,
            line.find("ipp://127.0.0.1:" + std::to_string(ipp.port()) + "/ipp/print  (DNS-SD: IPP IPPS)"))
      << "its LPR service at port 0 is none\n" << line;
  line = lineOf(bigAddress);
  EXPECT_NE(std::string::npos, line.find("Zor Big 2")) << line;
  EXPECT_NE(std::string::npos,
            line.find("ipp://" + std::string(bigAddress) + ":8631/printers/big  (DNS-SD: IPP)"))
      << line;
  line = lineOf(hugeAddress);
  EXPECT_NE(std::string::npos, line.find(hugeName)) << line;
  EXPECT_EQ(std::string::npos, line.find("ipp://")) << line;
  line = lineOf(combined);
  EXPECT_NE(std::string::npos, line.find("Zor Combo 7")) << line;
  // Both services of the combined device appear on its one line, with the LPR queue taken from rp.
  EXPECT_NE(std::string::npos, line.find("(DNS-SD: LPR port 515 queue lp1 Raw port 9100)")) << line;
  line = lineOf(secureAddress);
  EXPECT_NE(std::string::npos, line.find("Zor Secure 1 ")) << line;
  EXPECT_NE(std::string::npos, line.find("(IPPS only: this monitor speaks plain HTTP)")) << line;
  EXPECT_EQ(std::string::npos, line.find("ipp://")) << line;
}

}  // namespace
