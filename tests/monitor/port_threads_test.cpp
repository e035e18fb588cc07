// A port's own threads outlive a slow stop safely: a job-status thread that
// does not end in time stays the port's, keeps the port from being freed,
// and when it finally wakes it leaves the next job's watch alone.
#include <gtest/gtest.h>

#include "monitor/win.h"
// after the Windows headers it builds on
#include <tlhelp32.h>

#include <set>
#include <string>

#include "tests/support/dialog_driver.h"
#include "tests/support/loopback.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/tcp_sink.h"

namespace {

const char kPrinter[] = "Thread Printer";

std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

class PortThreads : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    model().AddPrinter(kPrinter);
  }
  void TearDown() override {
    ThawStatusThread();
    MonitorTest::TearDown();
  }

  void Spool(DWORD id, size_t size) {
    ModelJob job;
    job.id = id;
    job.printer = kPrinter;
    job.size = static_cast<DWORD>(size);
    model().AddJob(job);
  }

  HANDLE Open(const std::string& name) {
    HANDLE port = nullptr;
    std::string copy = name;
    EXPECT_TRUE(table().OpenPort(&copy[0], &port));
    return port;
  }

  BOOL Start(HANDLE port, DWORD jobId) {
    char printer[] = "Thread Printer";
    char document[] = "doc";
    DOC_INFO_1A info{document, nullptr, nullptr};
    return table().StartDocPort(port, printer, jobId, 1, reinterpret_cast<LPBYTE>(&info));
  }

  BOOL WriteAll(HANDLE port, const std::string& data) {
    for (size_t at = 0; at < data.size(); at += 16384) {
      DWORD n = static_cast<DWORD>(std::min<size_t>(16384, data.size() - at)), written = 0;
      if (!table().WritePort(port, (LPBYTE)data.data() + at, n, &written)) return FALSE;
    }
    return TRUE;
  }

  // Starts a job whose status thread is held still, as a thread starved by
  // the scheduler or stuck in a slow call would be.
  void StartWithFrozenStatusThread(HANDLE port, DWORD jobId) {
    std::set<DWORD> before = ThreadsOfThisProcess();
    ASSERT_TRUE(Start(port, jobId));
    std::set<DWORD> after = ThreadsOfThisProcess();
    std::set<DWORD> started;
    for (DWORD id : after)
      if (!before.count(id)) started.insert(id);
    ASSERT_EQ(started.size(), 1u) << "the job started its status thread";
    Sleep(500);  // past its start-up, into its wait
    frozen_ = OpenThread(THREAD_SUSPEND_RESUME | SYNCHRONIZE, FALSE, *started.begin());
    ASSERT_NE(frozen_, nullptr);
    ASSERT_NE(SuspendThread(frozen_), DWORD(-1));
  }

  // Lets the frozen thread go on; true when it then ends within ms.
  bool ThawStatusThread(DWORD ms = 5000) {
    if (!frozen_) return true;
    ResumeThread(frozen_);
    bool ended = WaitForSingleObject(frozen_, ms) == WAIT_OBJECT_0;
    CloseHandle(frozen_);
    frozen_ = nullptr;
    return ended;
  }

  // Ends the job and says how long EndDocPort took.
  DWORD EndTimed(HANDLE port, BOOL* result) {
    DWORD start = GetTickCount();
    *result = table().EndDocPort(port);
    return GetTickCount() - start;
  }

  HANDLE frozen_ = nullptr;
};

TEST_F(PortThreads, ALateStatusThreadLeavesTheNextJobsWatchAlone) {
  SinkScript script;
  script.stallAfter = 200000;  // per connection: the first job passes, the second stalls
  script.receiveBuffer = 8192;
  TcpSink sink(script, UniqueLoopbackAddress());
  ASSERT_TRUE(AddPort(RawPort("RAWT", sink.address(), sink.port())));
  HANDLE port = Open("RAWT");

  const std::string first(50000, 'a');
  Spool(41, first.size());
  StartWithFrozenStatusThread(port, 41);
  ASSERT_TRUE(WriteAll(port, first));
  BOOL ended = FALSE;
  DWORD took = EndTimed(port, &ended);
  EXPECT_TRUE(ended) << "every byte of the first job went out";
  EXPECT_GE(took, 9500u) << "the stop waited for the thread before giving up";
  ASSERT_TRUE(sink.WaitEnded(1, 5000));
  EXPECT_EQ(sink.connections()[0].bytes, first);

  // The next job starts its own watch while the late thread still lives;
  // then the late thread wakes. It must end at once and touch nothing.
  const std::string second(16000000, 'b');
  Spool(42, second.size());
  ASSERT_TRUE(Start(port, 42));
  EXPECT_TRUE(ThawStatusThread()) << "a detached status thread ends when it wakes";

  // The second job's watch still works: its printer stalls, the user
  // deletes it, and the stuck send notices within one status period.
  dialog_driver::Worker job([&] { return WriteAll(port, second); });
  ASSERT_TRUE(sink.WaitReceived(200000, 20000));
  model().ApplyJobAction(42, JobAction::kDelete);
  EXPECT_EQ(job.Join(40000), FALSE) << "the deletion reached the stuck send";
  EXPECT_FALSE(table().EndDocPort(port)) << "a deleted job is not done";
  table().ClosePort(port);
  sink.Resume();
  ASSERT_TRUE(sink.WaitEnded(2, 10000));
  EXPECT_EQ(sink.connections()[1].end, TcpSink::kReset);
}

TEST_F(PortThreads, DeletePortRefusesAPortWhoseThreadStillRuns) {
  TcpSink sink(SinkScript(), UniqueLoopbackAddress());
  ASSERT_TRUE(AddPort(RawPort("RAWD", sink.address(), sink.port())));
  std::string name = "RAWD";
  HANDLE port = Open(name);
  Spool(43, 1000);
  StartWithFrozenStatusThread(port, 43);
  ASSERT_TRUE(WriteAll(port, std::string(1000, 'c')));
  BOOL ended = FALSE;
  EndTimed(port, &ended);
  EXPECT_TRUE(ended);
  table().ClosePort(port);

  EXPECT_FALSE(table().DeletePort(nullptr, nullptr, &name[0])) << "its thread still uses it";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_COMMAND));
  EXPECT_EQ(PortNames(), (std::vector<std::string>{"RAWD"}));

  ASSERT_TRUE(ThawStatusThread());
  EXPECT_TRUE(table().DeletePort(nullptr, nullptr, &name[0])) << "free once the thread ended";
  EXPECT_TRUE(PortNames().empty());
}

}  // namespace
