#include "monitor/job_status.h"

#include <stdlib.h>

#include "monitor/monitor_lock.h"
#include "monitor/owned_thread.h"
#include "monitor/spooler_calls.h"

namespace {
const DWORD kStatusWakeMs = 15000;
const DWORD kPauseStepMs = 15000;
const DWORD kStopWaitMs = 10000;
// A job record larger than this is not a job record.
const DWORD kMaxJobRecord = 1 << 20;

// Reads the job at level 2 and optionally rewrites its status bits.
// Called under the monitor lock.
bool ReadJobLocked(Port* port, uint32_t set, uint32_t clear, uint32_t* status) {
  *status = 0;
  BYTE* record = ReadJobRecord(port, 2, 1);
  if (!record) return false;
  JOB_INFO_2A* job = reinterpret_cast<JOB_INFO_2A*>(record);
  if (set || clear) {
    job->Status = (job->Status | set) & ~clear;
    Spooler().SetJobA(port->printer, port->jobId, 2, record, 0);
  }
  *status = job->Status;
  free(record);
  return true;
}

// The watch of one job: the port and the event that job made. The thread
// owns the event and closes it; the port only borrows it to wake the thread.
struct StatusWatch {
  Port* port;
  HANDLE event;
};

// Still the watch of the port's current job? Under the monitor lock. A
// stopped watch has been detached, so a thread that wakes late leaves the
// next job's event and flags alone.
bool IsCurrentWatch(const Port* port, HANDLE event) {
  return port->statusEvent == event && (port->flags & PF_STATUS_RUN) && (port->flags & PF_JOB);
}

DWORD WINAPI StatusThread(void* arg) {
  StatusWatch watch = *static_cast<StatusWatch*>(arg);
  free(arg);
  Port* port = watch.port;
  for (;;) {
    WaitForSingleObject(watch.event, kStatusWakeMs);
    MonitorLockGuard guard;
    if (!IsCurrentWatch(port, watch.event)) break;
    // Only a job on the wire can be stuck in a network wait.
    if (port->flags & PF_CONNECTED) {
      uint32_t status;
      ReadJobLocked(port, 0, 0, &status);
      port->jobStatus = status;
    }
  }
  CloseHandle(watch.event);
  return 0;
}
}  // namespace

BYTE* ReadJobRecord(Port* port, DWORD level, int tries) {
  MonitorLockGuard guard;
  if (!port->printer) return nullptr;
  const SpoolerCalls& spooler = Spooler();
  DWORD needed = 0;
  bool sized = false;
  for (int i = 0; i < tries && !sized; ++i) {
    spooler.GetJobA(port->printer, port->jobId, level, nullptr, 0, &needed);
    sized = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  }
  DWORD least = level == 1 ? sizeof(JOB_INFO_1A) : sizeof(JOB_INFO_2A);
  if (!sized || needed < least || needed > kMaxJobRecord) return nullptr;
  BYTE* record = static_cast<BYTE*>(calloc(1, needed));
  if (!record) return nullptr;
  for (int i = 0; i < tries; ++i) {
    if (spooler.GetJobA(port->printer, port->jobId, level, record, needed, &needed))
      return record;
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) break;
  }
  free(record);
  return nullptr;
}

bool UpdateJobStatus(Port* port, uint32_t set, uint32_t clear, uint32_t* status) {
  uint32_t result;
  bool ok;
  {
    MonitorLockGuard guard;
    ok = ReadJobLocked(port, set, clear, &result);
  }
  if (status) *status = result;
  return ok;
}

bool JobIsDeleting(const Port* port) { return (port->jobStatus & JOB_STATUS_DELETING) != 0; }

bool JobIsDeletingNow(Port* port) {
  uint32_t status;
  UpdateJobStatus(port, 0, 0, &status);
  return (status & JOB_STATUS_DELETING) != 0;
}

bool SetPrinterStatus(Port* port) {
  MonitorLockGuard guard;
  if (!port->printer) return false;
  // The status word itself travels in place of a record.
  LPBYTE word = reinterpret_cast<LPBYTE>(static_cast<ULONG_PTR>(port->printerStatus));
  return Spooler().SetPrinterA(port->printer, 0, word, PRINTER_CONTROL_SET_STATUS) != FALSE;
}

bool WaitWhilePaused(Port* port, uint32_t status) {
  for (;;) {
    if (status & JOB_STATUS_DELETING) return false;
    if (!(status & JOB_STATUS_PAUSED)) return true;
    Sleep(kPauseStepMs);
    UpdateJobStatus(port, 0, 0, &status);
  }
}

bool CancelSpoolerJob(Port* port) {
  MonitorLockGuard guard;
  if (!port->printer) return false;
  return Spooler().SetJobA(port->printer, port->jobId, 0, nullptr, JOB_CONTROL_CANCEL) != FALSE;
}

void StartStatusThread(Port* port) {
  StatusWatch* watch = static_cast<StatusWatch*>(malloc(sizeof(StatusWatch)));
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (watch && event) {
    *watch = StatusWatch{port, event};
    {
      MonitorLockGuard guard;
      port->flags |= PF_STATUS_RUN | PF_STATUS_ALIVE;
      port->statusEvent = event;
    }
    if (StartOwnedThread(&port->statusThread, StatusThread, watch, THREAD_PRIORITY_LOWEST))
      return;
  }
  // Without the thread the job runs on; its cancel test just stays false.
  free(watch);
  MonitorLockGuard guard;
  port->flags &= ~(PF_STATUS_RUN | PF_STATUS_ALIVE);
  if (event) CloseHandle(event);
  port->statusEvent = nullptr;
}

bool StopStatusThread(Port* port) {
  {
    // Detached first: from here on the thread touches nothing of the
    // port's but what it owns, however late it wakes.
    MonitorLockGuard guard;
    port->flags &= ~PF_STATUS_RUN;
    if (port->statusEvent) SetEvent(port->statusEvent);
    port->statusEvent = nullptr;
  }
  bool ended = JoinOwnedThread(port, &port->statusThread, kStopWaitMs);
  SetPortFlags(port, 0, PF_STATUS_ALIVE);
  return ended;
}
