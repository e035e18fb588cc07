#include "tests/ui/ui_fixture.h"

#include "monitor/monitor_lock.h"

// Exported by the monitor; the static core has it too.
extern "C" void WINAPI SetSpoolerCalls(const SpoolerCalls* calls);

namespace ui_test {
namespace {
SpoolerRecord g_record;

BOOL WINAPI FakeSetJob(HANDLE, DWORD jobId, DWORD, LPBYTE, DWORD command) {
  g_record.setJob.push_back({jobId, command});
  return TRUE;
}
BOOL WINAPI FakeSetPrinter(HANDLE, DWORD, LPBYTE buffer, DWORD command) {
  if (command == PRINTER_CONTROL_SET_STATUS)
    g_record.setPrinterStatus.push_back(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(buffer)));
  return TRUE;
}
}  // namespace

SpoolerRecord& Recorded() { return g_record; }

void UseRecordingSpooler() {
  SpoolerCalls calls = {};
  calls.SetJobA = FakeSetJob;
  calls.SetPrinterA = FakeSetPrinter;
  SetSpoolerCalls(&calls);
  MonitorLockGuard guard;  // the monitor makes its spooler calls under it
  g_record = SpoolerRecord();
}

}  // namespace ui_test
