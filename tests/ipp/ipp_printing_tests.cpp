// Print jobs through an IPP port of a private monitor copy, from
// StartDocPort to EndDocPort, into a real IPP printer (ippeveprinter).
#include <gtest/gtest.h>

#include <string>

#include "res/resource_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/real_ipp_printer.h"
#include "tests/ipp/ipp_test_port.h"
#include "tests/ipp/scripted_http_peer.h"

namespace {

const char kPrinter[] = "IPP Printer";

class IppPrinting : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    model().AddPrinter(kPrinter);
  }

  PrintRequest Job(const std::string& port, DWORD id, const std::string& data) {
    PrintRequest request;
    request.port = port;
    request.printer = kPrinter;
    request.jobId = id;
    request.data = data;
    return request;
  }
};

// Both framings deliver every byte, under the spooler job's names (given in
// the ANSI code page, seen by the printer in UTF-8).
TEST_F(IppPrinting, ChunkedAndContentLengthJobsArriveWholeWithTheJobsNames) {
  RealIppPrinter printer("", "", "/bin/true");
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  ASSERT_TRUE(AddPort(IppPort("IPPC", printer.url(), true)));
  ASSERT_TRUE(AddPort(IppPort("IPPL", printer.url(), false)));
  std::string first = PostScriptDocument(3 << 20), second = PostScriptDocument((2 << 20) + 12345);

  PrintRequest chunked = Job("IPPC", 1, first);
  chunked.document = "R\xE9sum\xE9 \xD7 2";
  chunked.user = "Jos\xE9";
  PrintReport report = Print(chunked);
  ASSERT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  EXPECT_EQ(printer.WaitDocuments(first.size(), 20000), first);

  PrintRequest counted = Job("IPPL", 2, second);
  counted.document = "Caf\xE9";
  report = Print(counted);
  ASSERT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  EXPECT_TRUE(printer.WaitDocuments(first.size() + second.size(), 20000) == first + second)
      << "the second document did not arrive byte for byte";

  std::string jobs = printer.Jobs();
  EXPECT_NE(jobs.find("R\xC3\xA9sum\xC3\xA9 \xC3\x97 2,Jos\xC3\xA9"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("Caf\xC3\xA9,user"), std::string::npos) << jobs;
  EXPECT_EQ(jobs.find("aborted"), std::string::npos) << jobs;
}

// A printer still working on one job answers the next one busy: the next
// job is not lost but sent again, without a prompt, until it is taken. The
// streamed (chunked) job is resent from the copy kept while it streamed.
TEST_F(IppPrinting, JobsToABusyPrinterAreSentAgainUntilTaken) {
  RealIppPrinter printer;  // simulates 5-15 s of printing per job
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  ASSERT_TRUE(AddPort(IppPort("IPPB1", printer.url(), false)));
  ASSERT_TRUE(AddPort(IppPort("IPPB2", printer.url(), true)));
  std::string first = PostScriptDocument(20000), second = PostScriptDocument(300000);
  PrintReport report = Print(Job("IPPB1", 1, first));
  ASSERT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  report = Print(Job("IPPB2", 2, second));
  ASSERT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  EXPECT_TRUE(printer.WaitDocuments(first.size() + second.size(), 20000) == first + second);
  EXPECT_EQ(dialog_driver::FindVisibleDialog("Retry"), nullptr);
}

// A job deleted on its way: the chunked one, already streaming, is closed,
// answered and cancelled on the printer by its job-id; the counted one,
// deleted while still collected, never leaves. Either way EndDocPort
// reports the job lost.
TEST_F(IppPrinting, JobsDeletedMidSendAreCancelledOrReset) {
  RealIppPrinter printer;  // slow to print, so the cancel finds the job
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  ASSERT_TRUE(AddPort(IppPort("IPPD1", printer.url(), true)));
  ASSERT_TRUE(AddPort(IppPort("IPPD2", printer.url(), false)));
  std::string document = PostScriptDocument(4 << 20);

  PrintRequest chunked = Job("IPPD1", 1, document);
  chunked.document = "deleted chunked";
  chunked.actions.push_back({JobAction::kDelete, JobAction::kAtBytes, 1 << 20});
  PrintReport report = Print(chunked);
  EXPECT_FALSE(report.end.result) << FormatPrintReport(report);
  // the printer stops a job it is told to cancel at its next look
  std::string jobs;
  for (int i = 0; i < 40; ++i, Sleep(500)) {
    jobs = printer.Jobs();
    if (jobs.find("deleted chunked,user,canceled") != std::string::npos) break;
  }
  EXPECT_NE(jobs.find("deleted chunked,user,canceled"), std::string::npos) << jobs;

  PrintRequest counted = Job("IPPD2", 2, document);
  counted.document = "deleted counted";
  counted.piece = 1 << 20;  // still spooling when deleted: nothing leaves
  counted.actions.push_back({JobAction::kDelete, JobAction::kAtBytes, 2 << 20});
  report = Print(counted);
  EXPECT_FALSE(report.end.result) << FormatPrintReport(report);
  jobs = printer.Jobs();
  EXPECT_EQ(jobs.find("deleted counted"), std::string::npos) << jobs;
}

// A printer that wants Basic authentication: the password dialog asks, and
// the job is sent again with what the user gave.
TEST_F(IppPrinting, PasswordDialogAnswersAPrinterThatWantsCredentials) {
  RealIppPrinter printer("alice", "s3cret", "/bin/true");
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  ASSERT_TRUE(AddPort(IppPort("IPPA", printer.url(), true)));
  std::string document = PostScriptDocument(50000);
  PrintReport report;
  dialog_driver::Worker worker([&] {
    report = Print(Job("IPPA", 1, document));
    return 1;
  });
  HWND dialog = dialog_driver::WaitForDialogWithControl(IDC_PASS_NAME, 60000);
  ASSERT_TRUE(dialog);
  dialog_driver::SetControlText(dialog, IDC_PASS_NAME, "alice");
  dialog_driver::SetControlText(dialog, IDC_PASS_WORD, "s3cret");
  dialog_driver::ClickButton(dialog, IDOK);
  ASSERT_EQ(worker.Join(60000), 1);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  EXPECT_TRUE(printer.WaitDocuments(document.size(), 20000) == document);
}

// The printer resets a streamed job's request halfway, and every question
// is answered yes. Whatever the monitor does then, it must never send a
// request that starts in the middle of the job, nor call the job done
// unless the job went again whole: here the reset is a socket error, which
// ends the job.
TEST_F(IppPrinting, AJobWhoseRequestBreaksMidwayFailsAndNoTailIsSent) {
  // every answer after the break serves a printer check or a Print-Job alike
  std::string idle =
      IppAnswer(PrinterState(3) + Attr(0x21, "job-id", std::string("\0\0\0\x09", 4)));
  HttpAnswer broken;
  broken.cutAfter = 60000;
  std::vector<HttpAnswer> script = {{{idle}}, broken};
  script.insert(script.end(), 6, HttpAnswer{{idle}});
  ScriptedHttpPeer peer(script);
  std::string url = std::string("http://") + peer.address() + ":" + std::to_string(peer.port());
  ASSERT_TRUE(AddPort(IppPort("IPPR", url + "/", true)));
  std::string document = PostScriptDocument(4 << 20);  // more than the connection holds
  PrintReport report;
  volatile bool done = false;
  dialog_driver::Worker worker([&] {
    report = Print(Job("IPPR", 1, document));
    done = true;
    return 1;
  });
  int messages = 0;
  for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 60000;) {
    HWND box = dialog_driver::WaitForDialogWithControl(IDRETRY, 100);
    int answer = IDRETRY;
    if (!box) box = dialog_driver::WaitForDialogWithControl(IDOK, 100), answer = IDOK;
    if (!box) continue;
    ++messages;
    dialog_driver::ClickButton(box, answer);
    dialog_driver::WaitUntilClosed(box);
  }
  ASSERT_EQ(worker.Join(60000), 1);
  EXPECT_FALSE(report.end.result) << FormatPrintReport(report);
  EXPECT_GE(messages, 1) << "the user was not told";
  std::string head = document.substr(0, 4096);
  for (const std::string& request : peer.requests()) {
    if (request.size() > 10000) {
      EXPECT_NE(request.find(head), std::string::npos)
          << "a request of " << request.size() << " bytes carries only the job's tail";
    }
  }
}

}  // namespace
