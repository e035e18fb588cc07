// The IPP job flow's steps on their own: printer checks against scripted
// printers, and whole jobs through IppWrite and IppEndJob to a real printer.
#include <gtest/gtest.h>

#include <string>

#include "host/spooler_model.h"
#include "ipp/ipp_job.h"
#include "monitor/bounded_text.h"
#include "monitor/job_outcome.h"
#include "monitor/monitor_lock.h"
#include "monitor/owned_thread.h"
#include "monitor/spooler_calls.h"
#include "tests/ipp/ipp_test_port.h"
#include "tests/ipp/scripted_http_peer.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/real_ipp_printer.h"
#include "transport/socket_layer.h"
#include "transport/transports.h"

extern "C" void WINAPI SetSpoolerCalls(const SpoolerCalls* calls);

namespace {

std::string Answer(const std::string& attributes) { return IppAnswer(attributes); }
std::string State(int state) { return PrinterState(state); }

std::string Url(const ScriptedHttpPeer& peer) {
  return std::string("http://") + peer.address() + ":" + std::to_string(peer.port()) + "/";
}

TEST(VerifyPrinterState, ABusyOrStoppedPrinterStillGetsTheJob) {
  {
    ScriptedHttpPeer peer({{{Answer(State(4))}}});
    IppTestPort p(Url(peer));
    EXPECT_TRUE(VerifyPrinterState(p.get(), ASK_STATE_AND_ACCEPTING));
    EXPECT_EQ(p.port.ErrorKind, 103u);
    EXPECT_EQ(p.port.printerStatus, 0x4000u);  // processing, shown to the spooler
  }
  {
    // stopped with an error-severity reason: the poll thread follows it
    ScriptedHttpPeer peer({{{Answer(State(5) + Attr(0x44, "printer-state-reasons", "media-jam-error"))}}});
    IppTestPort p(Url(peer));
    p.port.flags = PF_JOB;
    EXPECT_TRUE(VerifyPrinterState(p.get(), ASK_STATE_AND_ACCEPTING));
    EXPECT_EQ(p.port.ErrorKind, 104u);
    EXPECT_EQ(p.port.printerStatus, 0x8u);
    EXPECT_TRUE(p.port.flags & PF_POLL_RUN);
    EXPECT_TRUE(StopPollThread(p.get()));
    EXPECT_FALSE(p.port.flags & (PF_POLL_RUN | PF_POLL_ALIVE));
    EXPECT_EQ(p.ipp.StatusEvent, nullptr);
  }
  {
    ScriptedHttpPeer peer({{{}, 0, false}});
    IppTestPort p(Url(peer), 1000);
    EXPECT_FALSE(VerifyPrinterState(p.get(), ASK_STATE_AND_ACCEPTING));
    EXPECT_EQ(p.port.ErrorKind, 105u);
  }
}

// The poll thread follows a jammed printer until it answers idle, hands
// each state to the port, and ends by itself; the port keeps the thread
// until it has ended.
TEST(PollThread, FollowsAStoppedPrinterUntilItRecovers) {
  std::string jammed = Answer(State(5) + Attr(0x44, "printer-state-reasons", "media-jam-error"));
  ScriptedHttpPeer peer({{{jammed}}, {{jammed}}, {{Answer(State(3))}}});
  IppTestPort p(Url(peer));
  p.port.flags = PF_JOB;
  EXPECT_TRUE(VerifyPrinterState(p.get(), ASK_STATE_AND_ACCEPTING));
  ASSERT_TRUE(p.port.flags & PF_POLL_ALIVE);
  EXPECT_NE(p.port.pollThread.handle, nullptr);
  // each wake-up stands in for the 30 s the thread waits between queries
  for (int i = 0; i < 100 && (p.port.flags & PF_POLL_ALIVE); ++i) {
    if (p.ipp.StatusEvent) SetEvent(p.ipp.StatusEvent);
    Sleep(100);
  }
  EXPECT_FALSE(p.port.flags & (PF_POLL_RUN | PF_POLL_ALIVE));
  EXPECT_EQ(p.port.printerStatus, 0u) << "the recovered state reached the port";
  EXPECT_EQ(peer.requests().size(), 3u);
  EXPECT_TRUE(StopPollThread(p.get()));  // already over: returns at once
  EXPECT_EQ(p.port.pollThread.handle, nullptr);
}

// A poll thread inside a query to a printer that never answers: the query
// may wait minutes (the port's 180-s time-out), far past the stop's 10 s.
// Starts the poll on the port and waits until the printer holds its query.
bool PollIntoAHungQuery(IppTestPort& p, ScriptedHttpPeer& hung) {
  p.port.flags = PF_JOB;
  if (!StartPollThread(p.get())) return false;
  SetEvent(p.ipp.StatusEvent);  // stands in for the 30 s before its first query
  for (int i = 0; i < 100 && hung.requests().empty(); ++i) Sleep(50);
  Sleep(200);  // past the request, into the wait for the answer
  return !hung.requests().empty();
}

TEST(PollThread, AStopEndsAQueryThePrinterNeverAnswers) {
  ScriptedHttpPeer hung({{{}, 0, false}});
  IppTestPort p(Url(hung), 180000);
  ASSERT_TRUE(PollIntoAHungQuery(p, hung));
  DWORD start = GetTickCount();
  EXPECT_TRUE(StopPollThread(p.get())) << "the thread ended within the stop's wait";
  EXPECT_LT(GetTickCount() - start, 3000u) << "the query ended when it was told to stop";
  EXPECT_EQ(p.port.pollThread.handle, nullptr);
  EXPECT_EQ(p.ipp.StatusEvent, nullptr);
  EXPECT_FALSE(p.port.flags & (PF_POLL_RUN | PF_POLL_ALIVE));
  for (HANDLE late : p.port.lateThreads) EXPECT_EQ(late, nullptr);
}

// A poll thread that cannot end in time (held still here, as a starved
// thread would be) outlives its stop. The job thread then asks the printer
// on its own status connection, a new poll starts with an event of its own,
// and when the late thread finally runs it ends without touching the job's
// socket, the new poll's event or the printer state the job reads.
TEST(PollThread, ALateThreadLeavesTheJobsSocketEventAndStateAlone) {
  ScriptedHttpPeer hung({{{}, 0, false}});
  ScriptedHttpPeer idle({{{Answer(State(3))}}});
  IppTestPort p(Url(hung), 180000);
  ASSERT_TRUE(PollIntoAHungQuery(p, hung));
  HANDLE late = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), p.port.pollThread.handle, GetCurrentProcess(),
                              &late, 0, FALSE, DUPLICATE_SAME_ACCESS));
  ASSERT_NE(SuspendThread(late), DWORD(-1));
  EXPECT_FALSE(StopPollThread(p.get())) << "a held thread cannot end within the stop's wait";
  EXPECT_EQ(p.ipp.StatusEvent, nullptr);
  EXPECT_FALSE(p.port.flags & (PF_POLL_RUN | PF_POLL_ALIVE));

  // the job thread's own check, while the late thread still holds its query
  IppTestPort other(Url(idle));
  CopyText(p.ipp.Host, other.ipp.Host);
  p.ipp.PortNum = other.ipp.PortNum;
  EXPECT_TRUE(VerifyPrinterState(p.get(), ASK_STATE_AND_ACCEPTING)) << p.port.ErrorKind;
  EXPECT_EQ(idle.requests().size(), 1u);

  // a new poll, waiting; and the job mid-query on its status connection
  ASSERT_TRUE(StartPollThread(p.get()));
  HANDLE event = p.ipp.StatusEvent;
  ASSERT_NE(event, nullptr);
  SOCKET jobsQuery = socket(AF_INET, SOCK_STREAM, 0);
  p.ipp.StatusSocket = jobsQuery;
  p.port.ErrorKind = 77;
  p.port.printerStatus = 0x1234;
  p.ipp.StateFlags = 0x55;

  ResumeThread(late);
  EXPECT_EQ(WaitForSingleObject(late, 5000), DWORD(WAIT_OBJECT_0))
      << "its query was ended at the stop; it ends as soon as it runs";
  CloseHandle(late);
  EXPECT_EQ(p.ipp.StatusSocket, jobsQuery);
  int type = 0, size = sizeof type;
  EXPECT_EQ(getsockopt(jobsQuery, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0)
      << "the job's socket is still open";
  EXPECT_EQ(p.ipp.StatusEvent, event);
  EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT)) << "the new poll's event is open";
  EXPECT_EQ(p.port.ErrorKind, 77u);
  EXPECT_EQ(p.port.printerStatus, 0x1234u);
  EXPECT_EQ(p.ipp.StateFlags, 0x55);
  EXPECT_TRUE(p.port.flags & PF_POLL_ALIVE) << "the new poll still runs";

  p.ipp.StatusSocket = INVALID_SOCKET;
  closesocket(jobsQuery);
  EXPECT_TRUE(StopPollThread(p.get()));
  MonitorLockGuard guard;
  EXPECT_FALSE(PortHasLiveThread(p.get()));
  for (HANDLE h : p.port.lateThreads) EXPECT_EQ(h, nullptr) << "the late thread's handle was closed";
}

const std::string kPostScript = "%!PS-Adobe-3.0\n";

TEST(IppJobFlow, AJobToABusyPrinterSucceedsWhenThePrinterTakesIt) {
  ScriptedHttpPeer peer({{{Answer(State(4))}},
                         {{Answer(Attr(0x21, "job-id", std::string("\0\0\0\x39", 4)))}}});
  IppTestPort p(Url(peer));
  p.port.flags = PF_JOB;
  p.port.jobSize = static_cast<uint32_t>(kPostScript.size());
  uint32_t taken = 0;
  ASSERT_TRUE(IppWrite(p.get(), reinterpret_cast<const uint8_t*>(kPostScript.data()),
                       p.port.jobSize, &taken));
  EXPECT_TRUE(IppEndJob(p.get())) << p.port.ErrorKind;
  EXPECT_EQ(p.ipp.JobId, 57u);
  ASSERT_EQ(peer.requests().size(), 2u);
  EXPECT_EQ(peer.requests()[1].substr(peer.requests()[1].size() - kPostScript.size()), kPostScript);
}

std::string Document(size_t size) {
  std::string d = kPostScript;
  for (size_t i = 0; d.size() < size; ++i) d += "% line " + std::to_string(i) + "\n";
  d.resize(size);
  return d;
}

// Sends the document in pieces as the pipeline does and ends the job.
bool RunJob(IppTestPort& p, const std::string& document, size_t piece) {
  p.port.flags = PF_JOB;
  p.port.sentBytes = 0;
  p.port.jobSize = static_cast<uint32_t>(document.size());
  for (size_t off = 0; off < document.size(); off += piece) {
    uint32_t n = static_cast<uint32_t>(std::min(piece, document.size() - off));
    uint32_t taken = 0;
    if (!IppWrite(p.get(), reinterpret_cast<const uint8_t*>(document.data()) + off, n, &taken))
      return false;
    EXPECT_EQ(taken, n);
  }
  return IppEndJob(p.get());
}

// The printer answers busy while it still prints: wait until it is idle.
bool WaitIdle(const std::string& url) {
  IppTestPort p(url);
  for (int i = 0; i < 60; ++i, Sleep(500))
    if (QueryPrinter(p.get(), ASK_STATE_AND_ACCEPTING)) return true;
  return false;
}

TEST(IppJobFlow, WholeJobsArriveByteForByteChunkedAndWithContentLength) {
  RealIppPrinter printer;
  ASSERT_TRUE(printer.running()) << printer.whyNot();
  std::string document = Document(1 << 20);

  IppTestPort chunked(printer.url(), 30000);
  chunked.ipp.Chunked = 1;
  chunked.ipp.MaxChunk = 4096;
  ASSERT_TRUE(RunJob(chunked, document, 10000)) << chunked.port.ErrorKind;
  EXPECT_GT(chunked.ipp.JobId, 0u);
  EXPECT_EQ(chunked.port.sentBytes, document.size());
  EXPECT_TRUE(printer.WaitDocuments(document.size(), 20000) == document);

  ASSERT_TRUE(WaitIdle(printer.url()));
  IppTestPort plain(printer.url(), 30000);
  ASSERT_TRUE(RunJob(plain, document, 16384)) << plain.port.ErrorKind;
  EXPECT_GT(plain.ipp.JobId, chunked.ipp.JobId);
  EXPECT_EQ(printer.WaitDocuments(2 * document.size(), 20000).size(), 2 * document.size());
  EXPECT_EQ(plain.port.socket, INVALID_SOCKET);

  // the job the printer is printing now can be cancelled by its id
  EXPECT_TRUE(CancelIppJob(plain.get())) << plain.port.ErrorKind;
}

// The spooler model holds the port's job, so a test can delete it.
class SpoolerJob {
 public:
  explicit SpoolerJob(Port* port) : port_(port) {
    SpoolerModel& model = SpoolerModel::Instance();
    model.Reset();
    SetSpoolerCalls(SpoolerModel::Calls());
    model.AddPrinter("IPP Printer");
    ModelJob job;
    job.id = 7;
    job.printer = "IPP Printer";
    model.AddJob(job);
    char name[] = "IPP Printer";
    SpoolerModel::OpenPrinterA(name, &port->printer, nullptr);
    port->jobId = 7;
  }
  ~SpoolerJob() {
    SpoolerModel::ClosePrinter(port_->printer);
    port_->printer = nullptr;
    SpoolerCalls none = {};
    SetSpoolerCalls(&none);
  }
  // The user deletes the job; the job-status thread would see it so.
  void Delete() {
    SpoolerModel::Instance().ApplyJobAction(7, JobAction::kDelete);
    port_->jobStatus |= JOB_STATUS_DELETING;
  }

 private:
  Port* port_;
};

// A printer makes a job of a chunked body as soon as the last chunk comes,
// before it answers: a deleted job's body ends with a reset instead, and
// with no answer there is no job-id to cancel. The id an earlier job left
// in the settings is never taken for this job's.
TEST(IppJobFlow, AChunkedJobDeletedMidSendIsResetWithoutTheLastChunkOrACancel) {
  std::string idle = Answer(State(3) + Attr(0x21, "job-id", std::string("\0\0\0\x05", 4)));
  ScriptedHttpPeer peer({{{idle}}, {{idle}}, {{idle}}});
  IppTestPort p(Url(peer), 30000);
  p.ipp.Chunked = 1;
  p.ipp.JobId = 77;  // the job before, delivered long ago
  p.port.flags = PF_JOB;
  SpoolerJob job(p.get());
  std::string document = Document(200000);
  uint32_t taken = 0;
  ASSERT_TRUE(IppWrite(p.get(), reinterpret_cast<const uint8_t*>(document.data()), 100000, &taken));
  job.Delete();
  EXPECT_FALSE(IppWrite(p.get(), reinterpret_cast<const uint8_t*>(document.data()) + 100000,
                        100000, &taken));
  EXPECT_FALSE(IppEndJob(p.get()));
  EXPECT_EQ(p.port.socket, INVALID_SOCKET);
  Sleep(300);
  std::vector<std::string> requests = peer.requests();
  ASSERT_EQ(requests.size(), 2u) << "the printer check and the cut Print-Job only, no Cancel-Job";
  const std::string& printJob = requests[1];
  EXPECT_NE(printJob.find(document.substr(0, 4096)), std::string::npos);
  EXPECT_NE(printJob.compare(printJob.size() - 5, 5, "0\r\n\r\n"), 0) << "the body was ended";
}

TEST(IppJobFlow, AJobCollectedFirstAndDeletedMidSendIsResetWithoutCancelJob) {
  ScriptedHttpPeer peer({{{Answer(State(3))}}, {{}, 0, false}, {{Answer(State(3))}}});
  IppTestPort p(Url(peer), 30000);
  p.port.flags = PF_JOB;
  p.port.jobSize = 1 << 20;
  SpoolerJob job(p.get());
  std::string document = Document(16384);
  uint32_t taken = 0;
  ASSERT_TRUE(IppWrite(p.get(), reinterpret_cast<const uint8_t*>(document.data()), 16384, &taken));
  job.Delete();
  EXPECT_FALSE(IppWrite(p.get(), reinterpret_cast<const uint8_t*>(document.data()), 16384, &taken));
  EXPECT_EQ(p.port.socket, INVALID_SOCKET);
  EXPECT_TRUE(IppEndJob(p.get()));
  Sleep(300);
  EXPECT_EQ(peer.requests().size(), 2u);  // the printer check and the cut Print-Job only
}

// A printer stops reading a streamed job halfway and then drops it. The
// time-out's printer check finds it idle, and the user is asked once
// whether to start the job over. Retry: a new request from here would carry
// only the rest of the job, and the printer would print that tail as a
// whole job; the broken request is reset instead and the job left to go
// again from its first byte. Cancel: the job has failed, and nobody is
// asked about the same failure again.
TEST(IppJobFlow, ARestartInTheMiddleOfAJobIsAskedOnceAndNeverSendsOnlyItsTail) {
  for (int answer : {IDRETRY, IDCANCEL}) {
    SCOPED_TRACE(answer == IDRETRY ? "retry" : "cancel");
    std::string idle = Answer(State(3) + Attr(0x21, "job-id", std::string("\0\0\0\x09", 4)));
    HttpAnswer stalled;
    stalled.cutAfter = 100000;
    stalled.pauseMs = 60000;
    ScriptedHttpPeer peer({{{idle}}, stalled, {{idle}}, {{idle}}, {{idle}}});
    IppTestPort p(Url(peer), 1000);
    p.ipp.Chunked = 1;
    p.port.flags = PF_JOB;
    // more than the connection can hold while the printer does not read
    std::string document = Document(32 << 20);
    const size_t piece = 1 << 20;
    dialog_driver::Worker job([&] {
      uint32_t taken = 0;
      for (size_t off = 0; off < document.size(); off += piece)
        if (!IppWrite(p.get(), reinterpret_cast<const uint8_t*>(document.data()) + off,
                      static_cast<uint32_t>(piece), &taken))
          return 0;
      return IppEndJob(p.get()) ? 1 : 0;
    });
    HWND box = dialog_driver::WaitForDialogWithControl(IDRETRY, 60000);
    ASSERT_TRUE(box) << "no restart question";
    dialog_driver::ClickButton(box, answer);
    ASSERT_TRUE(dialog_driver::WaitUntilClosed(box));
    EXPECT_EQ(job.Join(120000), 0) << "the job was reported done";
    EXPECT_FALSE(dialog_driver::WaitForDialogWithControl(IDRETRY, 3000)) << "asked twice";
    if (answer == IDRETRY) {
      EXPECT_TRUE(p.port.resendWhole);
      EXPECT_EQ(p.port.jobFailure, 0u);
    } else {
      EXPECT_EQ(p.port.jobFailure, uint32_t(JF_DECLINED));
    }
    EXPECT_EQ(p.port.sentBytes, 0u);
    EXPECT_EQ(p.port.socket, INVALID_SOCKET);
    // every request that carries document bytes begins with the job's first ones
    std::string head = document.substr(0, 4096);
    for (const std::string& request : peer.requests()) {
      if (request.size() > 10000) {
        EXPECT_NE(request.find(head), std::string::npos)
            << "a request of " << request.size() << " bytes carries only the job's tail";
      }
    }
  }
}

}  // namespace
