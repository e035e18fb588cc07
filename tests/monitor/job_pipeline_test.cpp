// Print jobs through StartDocPort, WritePort and EndDocPort of a private
// monitor copy, delivered to loopback peers or into files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fake_lpd.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/tcp_sink.h"
#include "tests/support/test_files.h"
#include "host/threads.h"

namespace {

const char kPrinter[] = "Pipeline Printer";

std::string Document(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}



class Pipeline : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    model().AddPrinter(kPrinter);
  }

  // A job the spooler is printing, as it looks before StartDocPort.
  void Spool(DWORD id, const std::string& data, const char* datatype = "RAW",
             DWORD status = JOB_STATUS_PRINTING) {
    ModelJob job;
    job.id = id;
    job.printer = kPrinter;
    job.datatype = datatype;
    job.size = static_cast<DWORD>(data.size());
    job.status = status;
    model().AddJob(job);
  }

  HANDLE Open(const std::string& name) {
    HANDLE port = nullptr;
    std::string copy = name;
    EXPECT_TRUE(table().OpenPort(&copy[0], &port)) << name;
    return port;
  }

  BOOL Start(HANDLE port, DWORD jobId, const char* outputFile = nullptr) {
    char printer[] = "Pipeline Printer";
    char document[] = "doc";
    DOC_INFO_1A info{document, const_cast<char*>(outputFile), nullptr};
    return table().StartDocPort(port, printer, jobId, 1, reinterpret_cast<LPBYTE>(&info));
  }

  void Write(HANDLE port, const std::string& data, size_t piece) {
    for (size_t at = 0; at < data.size(); at += piece) {
      DWORD n = static_cast<DWORD>(std::min(piece, data.size() - at)), written = 0;
      ASSERT_TRUE(table().WritePort(port, (LPBYTE)data.data() + at, n, &written));
      ASSERT_EQ(written, n);
    }
  }
};

TEST_F(Pipeline, OutputFileGetsExactlyTheJobsBytesAndNothingElseIsMade) {
  ASSERT_TRUE(AddPort(RawPort("RAW1", "127.0.0.1", 9)));
  std::string path = folder() + "\\out.prn";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(100000, 'o');  // an older, longer job
  }
  std::string data = Document(40000);
  PrintRequest request;
  request.port = "RAW1";
  request.outputFile = path;
  request.printer = kPrinter;
  request.data = data;
  request.piece = 3000;
  PrintReport report = Print(request);
  EXPECT_TRUE(report.Succeeded()) << FormatPrintReport(report);
  EXPECT_TRUE(ReadWholeFile(path) == data);
  EXPECT_FALSE(FileExists(spoolFolder())) << "no spool copy for a file";
}

TEST_F(Pipeline, SpoolCopyIsNamedByTheJobIdAndGoneAfterTheJob) {
  TcpSink sink;
  ASSERT_TRUE(AddPort(RawPort("RAW2", sink.address(), sink.port())));
  ASSERT_FALSE(FileExists(spoolFolder()));
  std::string data = Document(70000);
  Spool(1234, data);
  HANDLE port = Open("RAW2");
  ASSERT_TRUE(Start(port, 1234));
  std::string copy = spoolFolder() + "\\~ZOR234.ZOR";
  EXPECT_TRUE(FileExists(copy)) << "the missing folder is made, then the copy";
  Write(port, data, 16384);
  EXPECT_TRUE(table().EndDocPort(port));
  table().ClosePort(port);
  EXPECT_FALSE(FileExists(copy));
  ASSERT_TRUE(sink.WaitEnded(1, 5000));
  EXPECT_TRUE(sink.AllBytes() == data);
  EXPECT_EQ(sink.connections()[0].end, TcpSink::kClosed);
}

TEST_F(Pipeline, StartRefusesABusyPortAndUnreadableModes) {
  TcpSink sink;
  ASSERT_TRUE(AddPort(RawPort("RAW3", sink.address(), sink.port())));
  Spool(7, "x");
  HANDLE port = Open("RAW3");
  EXPECT_TRUE(table().EndDocPort(port)) << "no job: nothing to end";

  char printer[] = "Pipeline Printer";
  DOC_INFO_2A readMode{nullptr, nullptr, nullptr, 1, 0};
  EXPECT_FALSE(table().StartDocPort(port, printer, 7, 2, reinterpret_cast<LPBYTE>(&readMode)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANTREAD));

  ASSERT_TRUE(Start(port, 7));
  EXPECT_FALSE(Start(port, 8));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  Write(port, "x", 1);
  EXPECT_TRUE(table().EndDocPort(port));
  table().ClosePort(port);
  EXPECT_EQ(model().OpenHandleCount(), 0) << "the printer is closed with the job";
}

TEST_F(Pipeline, PrinterThatOpensLateIsRetriedEveryHalfSecond) {
  TcpSink sink;
  ASSERT_TRUE(AddPort(RawPort("RAW4", sink.address(), sink.port())));
  Spool(9, "late");
  model().FailOpenPrinter(3);
  HANDLE port = Open("RAW4");
  DWORD start = GetTickCount();
  ASSERT_TRUE(Start(port, 9));
  EXPECT_GE(GetTickCount() - start, 1400u);
  EXPECT_EQ(model().OpenPrinterAttempts(), 4);
  Write(port, "late", 4);
  EXPECT_TRUE(table().EndDocPort(port));
  table().ClosePort(port);
  ASSERT_TRUE(sink.WaitEnded(1, 5000));
  EXPECT_EQ(sink.AllBytes(), "late");
}

TEST_F(Pipeline, LprCollectsTheJobFirstAndAnnouncesTheSpooledCount) {
  FakeLpd lpd;
  ASSERT_TRUE(lpd.listening());
  ASSERT_TRUE(AddPort(LprPort("LPR1", lpd.address(), "lp")));
  std::string data = Document(50000);
  Spool(5, data);
  HANDLE port = Open("LPR1");
  ASSERT_TRUE(Start(port, 5));
  Write(port, data, 7000);
  // A job that streamed would have had its queue command answered before
  // the first WritePort returned, so the daemon would know the connection.
  EXPECT_TRUE(lpd.jobs().empty()) << "nothing leaves before the job is complete";
  EXPECT_TRUE(table().EndDocPort(port));
  table().ClosePort(port);
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  LpdJob job = lpd.jobs()[0];
  EXPECT_EQ(job.dataCommand.substr(0, 11), "\x03" "50000 dfA0");
  EXPECT_TRUE(job.data == data);
  EXPECT_TRUE(job.endOfData);
}

// The copy gathers pieces before it writes them: pieces that end inside the
// gathering, fill it exactly, run past it or are larger than all of it
// come back from the copy in their order, every byte.
TEST_F(Pipeline, CopyHoldsEveryPieceInOrderWhateverTheirSizes) {
  FakeLpd lpd;
  ASSERT_TRUE(lpd.listening());
  ASSERT_TRUE(AddPort(LprPort("LPR2", lpd.address(), "lp")));
  const size_t pieces[] = {1, 100000, 162143, 262144, 300000, 7, 65536, 600000, 3};
  std::string data = Document(1 << 21);
  Spool(6, data);
  HANDLE port = Open("LPR2");
  ASSERT_TRUE(Start(port, 6));
  size_t at = 0;
  for (size_t i = 0; at < data.size(); ++i) {
    size_t n = std::min(pieces[i % (sizeof pieces / sizeof pieces[0])], data.size() - at);
    DWORD written = 0;
    ASSERT_TRUE(table().WritePort(port, (LPBYTE)data.data() + at, static_cast<DWORD>(n), &written));
    ASSERT_EQ(n, written);
    at += n;
  }
  EXPECT_TRUE(table().EndDocPort(port));
  table().ClosePort(port);
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  EXPECT_EQ(lpd.jobs()[0].dataCommand.substr(0, 13), "\x03" "2097152 dfA0");
  EXPECT_TRUE(lpd.jobs()[0].data == data);
}

// Jobs 5 and 1005 share the number their spool copies are named by; run at
// the same time on two ports, each is collected into a copy of its own and
// each printer gets its own job.
TEST_F(Pipeline, JobsWhoseIdsShareTheirNumberRunSideBySide) {
  FakeLpd first, second;
  ASSERT_TRUE(first.listening() && second.listening());
  ASSERT_TRUE(AddPort(LprPort("LPRA", first.address(), "lp")));
  ASSERT_TRUE(AddPort(LprPort("LPRB", second.address(), "lp")));
  std::string a = Document(40000), b = Document(30000).substr(1);
  Spool(5, a);
  Spool(1005, b);
  HANDLE portA = Open("LPRA"), portB = Open("LPRB");
  ASSERT_TRUE(Start(portA, 5));
  ASSERT_TRUE(Start(portB, 1005)) << "error " << GetLastError();
  Write(portA, a, 7000);
  Write(portB, b, 5000);
  EXPECT_TRUE(table().EndDocPort(portB));
  EXPECT_TRUE(table().EndDocPort(portA));
  table().ClosePort(portA);
  table().ClosePort(portB);
  ASSERT_TRUE(first.WaitEnded(1, 5000) && second.WaitEnded(1, 5000));
  EXPECT_TRUE(first.jobs()[0].data == a);
  EXPECT_TRUE(second.jobs()[0].data == b);
  EXPECT_FALSE(FileExists(spoolFolder() + "\\~ZOR005.ZOR"));
  EXPECT_FALSE(FileExists(spoolFolder() + "\\~ZOR006.ZOR"));
}

struct StreamCase {
  const char* what;
  DWORD nonSpool;
  DWORD printerAttributes;
  const char* datatype;
  DWORD status;
  bool streams;
};

class SpoolModeChoice : public Pipeline, public testing::WithParamInterface<StreamCase> {};

TEST_P(SpoolModeChoice, StreamsOnlyAKnownRawJobTheSpoolerIsPrinting) {
  const StreamCase& c = GetParam();
  FakeLpd lpd;
  PortDefinition definition = LprPort("LPR2", lpd.address(), "lp");
  definition.extra.push_back({"NonSpool", std::to_string(c.nonSpool)});
  ASSERT_TRUE(AddPort(definition));
  model().SetPrinterAttributes(kPrinter, c.printerAttributes);
  std::string data = Document(30000);
  Spool(11, data, c.datatype, c.status);
  HANDLE port = Open("LPR2");
  ASSERT_TRUE(Start(port, 11));
  Write(port, data, 10000);
  // Streaming opens the LPR job in the first WritePort and waits for the
  // daemon's answers there: the daemon has the connection before the job
  // ends. Collecting first makes no connection at all until EndDocPort.
  EXPECT_EQ(lpd.jobs().size(), c.streams ? 1u : 0u) << c.what;
  if (c.streams) {
    ASSERT_TRUE(lpd.WaitEnded(1, 5000)) << c.what << ": the counted job ended by itself";
    EXPECT_TRUE(lpd.jobs()[0].endOfData) << c.what;
  }
  if (c.status & JOB_STATUS_PAUSED) model().ApplyJobAction(11, JobAction::kResume);
  EXPECT_TRUE(table().EndDocPort(port));
  table().ClosePort(port);
  ASSERT_TRUE(lpd.WaitEnded(1, 5000));
  EXPECT_TRUE(lpd.jobs()[0].data == data) << c.what;
  EXPECT_EQ(lpd.jobs().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoolModeChoice,
    testing::Values(
        StreamCase{"raw, printing, no bidi, NonSpool", 1, 0, "RAW", JOB_STATUS_PRINTING, true},
        StreamCase{"lower-case raw", 1, 0, "raw", JOB_STATUS_PRINTING, true},
        StreamCase{"NonSpool off", 0, 0, "RAW", JOB_STATUS_PRINTING, false},
        StreamCase{"bidirectional printer", 1, PRINTER_ATTRIBUTE_ENABLE_BIDI, "RAW",
                   JOB_STATUS_PRINTING, false},
        StreamCase{"not raw", 1, 0, "EMF", JOB_STATUS_PRINTING, false},
        StreamCase{"more than printing", 1, 0, "RAW", JOB_STATUS_PRINTING | JOB_STATUS_PAUSED,
                   false}));

// The send at the end of a paused job waits in 15-s steps.
TEST_F(Pipeline, PausedJobWaitsUntilResumedOrDeleted) {
  FakeLpd lpd;
  ASSERT_TRUE(AddPort(LprPort("LPR3", lpd.address(), "lp")));
  std::string data = Document(20000);
  for (JobAction::What then : {JobAction::kResume, JobAction::kDelete}) {
    DWORD id = then == JobAction::kResume ? 21 : 22;
    Spool(id, data);
    HANDLE port = Open("LPR3");
    ASSERT_TRUE(Start(port, id));
    Write(port, data, 5000);
    model().ApplyJobAction(id, JobAction::kPause);
    Thread user([this, id, then] {
      Sleep(3000);
      model().ApplyJobAction(id, then);
    });
    DWORD start = GetTickCount();
    BOOL ended = table().EndDocPort(port);
    DWORD waited = GetTickCount() - start;
    user.join();
    table().ClosePort(port);
    EXPECT_GE(waited, 14900u);
    EXPECT_LT(waited, 20000u) << "one step of 15 s, not more";
    if (then == JobAction::kResume) {
      EXPECT_TRUE(ended);
      ASSERT_TRUE(lpd.WaitEnded(1, 5000));
      EXPECT_TRUE(lpd.jobs()[0].data == data);
    } else {
      EXPECT_FALSE(ended) << "a deleted job was not delivered";
      EXPECT_EQ(lpd.jobs().size(), 1u) << "nothing sent for the deleted job";
    }
  }
}

}  // namespace
