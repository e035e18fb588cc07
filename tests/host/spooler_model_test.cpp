// The spooler model answers the monitor's calls the way a Windows spooler
// does: size queries, packed records, the status word in the pointer, and
// the network-connection enumeration with its buffer rules.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "host/spooler_model.h"

namespace {

class SpoolerModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.Reset();
    model.AddPrinter("P1", PRINTER_ATTRIBUTE_ENABLE_BIDI, "LPR1");
    model.AddPrinter("P2");
    ModelJob job;
    job.id = 7;
    job.printer = "P1";
    job.user = "alice";
    job.document = "report.txt";
    job.datatype = "RAW";
    job.size = 12345;
    model.AddJob(job);
    ASSERT_TRUE(calls->OpenPrinterA(const_cast<LPSTR>("P1"), &printer, nullptr));
  }
  void TearDown() override {
    if (printer) calls->ClosePrinter(printer);
    model.Reset();
  }

  SpoolerModel& model = SpoolerModel::Instance();
  const SpoolerCalls* calls = SpoolerModel::Calls();
  HANDLE printer = nullptr;
};

// Every string of a record must lie inside the caller's buffer.
void ExpectInside(const std::vector<BYTE>& buffer, const char* text, const char* expected) {
  ASSERT_NE(text, nullptr);
  const BYTE* at = reinterpret_cast<const BYTE*>(text);
  EXPECT_GE(at, buffer.data());
  EXPECT_LT(at, buffer.data() + buffer.size());
  EXPECT_STREQ(text, expected);
}

TEST_F(SpoolerModelTest, GetJobSizesFirstThenPacksBothLevelsIntoTheCallersBuffer) {
  for (DWORD level : {1u, 2u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(calls->GetJobA(printer, 7, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, level == 1 ? sizeof(JOB_INFO_1A) : sizeof(JOB_INFO_2A));

    // One byte short is still too small, and nothing is written.
    std::vector<BYTE> shortBuffer(needed - 1, 0xCC);
    DWORD again = 0;
    EXPECT_FALSE(calls->GetJobA(printer, 7, level, shortBuffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    EXPECT_EQ(shortBuffer, std::vector<BYTE>(needed - 1, 0xCC));

    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(calls->GetJobA(printer, 7, level, buffer.data(), needed, &again));
    if (level == 1) {
      auto* info = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
      EXPECT_EQ(info->JobId, 7u);
      EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PRINTING));
      ExpectInside(buffer, info->pUserName, "alice");
      ExpectInside(buffer, info->pDocument, "report.txt");
      ExpectInside(buffer, info->pDatatype, "RAW");
    } else {
      auto* info = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
      EXPECT_EQ(info->Size, 12345u);
      EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PRINTING));
      ExpectInside(buffer, info->pUserName, "alice");
      ExpectInside(buffer, info->pDocument, "report.txt");
      ExpectInside(buffer, info->pDatatype, "RAW");
      ExpectInside(buffer, info->pPrinterName, "P1");
    }
  }
}

TEST_F(SpoolerModelTest, GetJobRejectsUnknownJobsOtherPrintersJobsAndOtherLevels) {
  BYTE buffer[2048];
  DWORD needed = 0;
  EXPECT_FALSE(calls->GetJobA(printer, 99, 2, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE other = nullptr;
  ASSERT_TRUE(calls->OpenPrinterA(const_cast<LPSTR>("P2"), &other, nullptr));
  EXPECT_FALSE(calls->GetJobA(other, 7, 2, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(calls->ClosePrinter(other));

  EXPECT_FALSE(calls->GetJobA(printer, 7, 3, buffer, sizeof buffer, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerModelTest, GetPrinterLevel5GivesTheAttributesAfterASizeQuery) {
  DWORD needed = 0;
  EXPECT_FALSE(calls->GetPrinterA(printer, 5, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(calls->GetPrinterA(printer, 5, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_5A*>(buffer.data());
  EXPECT_EQ(info->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_ENABLE_BIDI));
  ExpectInside(buffer, info->pPrinterName, "P1");
  ExpectInside(buffer, info->pPortName, "LPR1");
}

TEST_F(SpoolerModelTest, SetPrinterTakesTheStatusWordFromThePointerItselfAndLogsIt) {
  const DWORD status = PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE;
  ASSERT_TRUE(calls->SetPrinterA(printer, 0, reinterpret_cast<LPBYTE>(static_cast<uintptr_t>(status)),
                                 PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(model.PrinterStatus("P1"), status);
  ASSERT_TRUE(calls->SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(model.PrinterStatus("P1"), 0u);

  auto log = model.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, StatusEvent::kPrinterStatus);
  EXPECT_EQ(log[0].source, StatusEvent::kMonitor);
  EXPECT_EQ(log[0].oldValue, 0u);
  EXPECT_EQ(log[0].newValue, status);
  EXPECT_EQ(log[1].oldValue, status);
  EXPECT_EQ(log[1].newValue, 0u);
  EXPECT_FALSE(calls->SetPrinterA(printer, 2, nullptr, PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerModelTest, SetJobWritesStatusCancelsAndNeverUndoesADelete) {
  std::vector<BYTE> buffer(2048);
  DWORD needed = 0;
  ASSERT_TRUE(calls->GetJobA(printer, 7, 2, buffer.data(), 2048, &needed));
  auto* info = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
  info->Status = JOB_STATUS_ERROR;
  ASSERT_TRUE(calls->SetJobA(printer, 7, 2, buffer.data(), 0));
  EXPECT_EQ(model.JobStatus(7), static_cast<DWORD>(JOB_STATUS_ERROR));

  ASSERT_TRUE(calls->SetJobA(printer, 7, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_EQ(model.JobStatus(7), static_cast<DWORD>(JOB_STATUS_ERROR | JOB_STATUS_DELETING));

  // The record read before the cancel, written back, keeps the delete.
  info->Status = JOB_STATUS_PRINTING;
  ASSERT_TRUE(calls->SetJobA(printer, 7, 2, buffer.data(), 0));
  EXPECT_EQ(model.JobStatus(7), static_cast<DWORD>(JOB_STATUS_PRINTING | JOB_STATUS_DELETING));

  auto log = model.LogForJob(7);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, StatusEvent::kJobStatusWrite);
  EXPECT_EQ(log[0].oldValue, static_cast<DWORD>(JOB_STATUS_PRINTING));
  EXPECT_EQ(log[0].newValue, static_cast<DWORD>(JOB_STATUS_ERROR));
  EXPECT_EQ(log[1].kind, StatusEvent::kJobCancel);
  EXPECT_EQ(log[2].requested, static_cast<DWORD>(JOB_STATUS_PRINTING));
  EXPECT_EQ(log[2].newValue, static_cast<DWORD>(JOB_STATUS_PRINTING | JOB_STATUS_DELETING));
}

TEST_F(SpoolerModelTest, OpenPrinterFailsAsScriptedAndCountsEveryTry) {
  model.FailOpenPrinter(2);
  HANDLE h = nullptr;
  int before = model.OpenPrinterAttempts();
  EXPECT_FALSE(calls->OpenPrinterA(const_cast<LPSTR>("P1"), &h, nullptr));
  EXPECT_FALSE(calls->OpenPrinterA(const_cast<LPSTR>("P1"), &h, nullptr));
  ASSERT_TRUE(calls->OpenPrinterA(const_cast<LPSTR>("P1"), &h, nullptr));
  EXPECT_EQ(model.OpenPrinterAttempts() - before, 3);
  EXPECT_TRUE(calls->ClosePrinter(h));

  model.FailOpenPrinterFor(150);
  EXPECT_FALSE(calls->OpenPrinterA(const_cast<LPSTR>("P1"), &h, nullptr));
  Sleep(200);
  ASSERT_TRUE(calls->OpenPrinterA(const_cast<LPSTR>("P1"), &h, nullptr));
  EXPECT_TRUE(calls->ClosePrinter(h));

  EXPECT_FALSE(calls->OpenPrinterA(const_cast<LPSTR>("nobody"), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolerModelTest, ScriptedActionsFireAtTheirByteCountAndTimes) {
  model.ScheduleJobAction(7, {JobAction::kPause, JobAction::kAtBytes, 1000});
  model.ScheduleJobAction(7, {JobAction::kResume, JobAction::kAfterPauseMillis, 100});
  model.ScheduleJobAction(7, {JobAction::kDelete, JobAction::kAfterMillis, 400});
  model.StartJobClock(7);
  model.NoteBytesTaken(7, 999);
  EXPECT_EQ(model.JobStatus(7) & JOB_STATUS_PAUSED, 0u);
  model.NoteBytesTaken(7, 1000);
  EXPECT_NE(model.JobStatus(7) & JOB_STATUS_PAUSED, 0u);

  DWORD start = GetTickCount();
  while ((model.JobStatus(7) & JOB_STATUS_DELETING) == 0 && GetTickCount() - start < 3000)
    Sleep(10);
  EXPECT_EQ(model.JobStatus(7), static_cast<DWORD>(JOB_STATUS_PRINTING | JOB_STATUS_DELETING));

  auto log = model.LogForJob(7);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, StatusEvent::kJobPause);
  EXPECT_EQ(log[1].kind, StatusEvent::kJobResume);
  EXPECT_EQ(log[2].kind, StatusEvent::kJobCancel);
  for (const auto& e : log) EXPECT_EQ(e.source, StatusEvent::kScript);
  EXPECT_GE(log[1].millis - log[0].millis, 90u);
  EXPECT_GE(log[2].millis, 390u);
}

// Enumerates connected printers with a buffer of `size` bytes per call.
struct Enumerated {
  std::vector<std::string> local, remote;
  int moreData = 0;
  DWORD end = 0;
};
Enumerated EnumerateConnections(const SpoolerCalls* calls, DWORD size) {
  Enumerated out;
  HANDLE h = nullptr;
  EXPECT_EQ(calls->WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_PRINT, 0, nullptr, &h),
            static_cast<DWORD>(NO_ERROR));
  std::vector<BYTE> buffer(size);
  for (int guard = 0; guard < 100; ++guard) {
    DWORD count = 0xFFFFFFFF, bytes = size;
    DWORD rc = calls->WNetEnumResourceA(h, &count, buffer.data(), &bytes);
    if (rc == ERROR_MORE_DATA) {
      ++out.moreData;
      EXPECT_GT(bytes, size);  // the size one entry needs
      buffer.resize(bytes);
      size = bytes;
      continue;
    }
    if (rc != NO_ERROR) {
      out.end = rc;
      break;
    }
    auto* r = reinterpret_cast<NETRESOURCEA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      EXPECT_GE(reinterpret_cast<BYTE*>(r[i].lpRemoteName), buffer.data());
      EXPECT_LT(reinterpret_cast<BYTE*>(r[i].lpRemoteName), buffer.data() + size);
      EXPECT_EQ(r[i].dwType, static_cast<DWORD>(RESOURCETYPE_PRINT));
      out.local.push_back(r[i].lpLocalName);
      out.remote.push_back(r[i].lpRemoteName);
    }
  }
  EXPECT_EQ(calls->WNetCloseEnum(h), static_cast<DWORD>(NO_ERROR));
  return out;
}

TEST_F(SpoolerModelTest, NetworkEnumerationAsksForMoreRoomAndEndsWithNoMoreItems) {
  model.AddConnection("LPT2", "\\\\server\\queue");
  model.AddConnection("LPT3", "\\\\server\\a-much-longer-queue-name");

  Enumerated small = EnumerateConnections(calls, 8);
  EXPECT_GE(small.moreData, 1);
  EXPECT_EQ(small.end, static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(small.local, (std::vector<std::string>{"LPT2", "LPT3"}));
  EXPECT_EQ(small.remote,
            (std::vector<std::string>{"\\\\server\\queue", "\\\\server\\a-much-longer-queue-name"}));

  Enumerated roomy = EnumerateConnections(calls, 4096);
  EXPECT_EQ(roomy.moreData, 0);
  EXPECT_EQ(roomy.local.size(), 2u);

  // Connections come and go between scans.
  model.RemoveConnection("LPT2");
  Enumerated later = EnumerateConnections(calls, 4096);
  EXPECT_EQ(later.local, (std::vector<std::string>{"LPT3"}));
  EXPECT_EQ(model.EnumerationCount(), 3);
}

TEST_F(SpoolerModelTest, NetworkEnumerationCanBeMadeSlow) {
  model.SetEnumerationDelay(300);
  DWORD start = GetTickCount();
  EnumerateConnections(calls, 4096);
  EXPECT_GE(GetTickCount() - start, 280u);
}

}  // namespace
