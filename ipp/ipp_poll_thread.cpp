// While the printer reports a stop with an error-severity reason, a thread
// asks it every 30 s and hands its state to the spooler, so the user sees
// when it recovers.
#include "ipp/ipp_job.h"
#include "monitor/job_status.h"
#include "monitor/monitor_lock.h"
#include "monitor/owned_thread.h"

namespace {
const DWORD kPollIntervalMs = 30000;
const int kStopPolls = 100;  // 10 s in all, looked at often
const DWORD kStopPollMs = 100;
const DWORD kJoinMs = 2000;  // from clearing PF_POLL_ALIVE to the thread's end
const uint8_t kSeverityError = 0x08;

void EndPoll(Port* port) {
  MonitorLockGuard guard;
  if (port->ipp->StatusEvent) CloseHandle(port->ipp->StatusEvent);
  port->ipp->StatusEvent = nullptr;
  port->flags &= ~(PF_POLL_RUN | PF_POLL_ALIVE);
}

DWORD WINAPI PollThread(void* argument) {
  Port* port = static_cast<Port*>(argument);
  // the job thread is using the status connection: it asks by itself
  if (port->ipp->StatusSocket != INVALID_SOCKET) {
    EndPoll(port);
    return 0;
  }
  for (;;) {
    WaitForSingleObject(port->ipp->StatusEvent, kPollIntervalMs);
    if (!(port->flags & PF_POLL_RUN) || !(port->flags & PF_JOB)) break;
    bool ok = QueryPrinter(port, 2);
    SetPrinterStatus(port);
    if (ok || !(port->ipp->StateFlags & kSeverityError)) break;
  }
  EndPoll(port);
  return 0;
}
}  // namespace

bool StartPollThread(Port* port) {
  HANDLE event;
  {
    MonitorLockGuard guard;
    if (port->flags & PF_POLL_RUN) return true;
    event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event) return false;
    // alive from here on, so that a stop right after the start waits for it
    port->flags |= PF_POLL_RUN | PF_POLL_ALIVE;
    port->ipp->StatusEvent = event;
  }
  // Owned by the port, so that neither DeletePort nor the sweep frees the
  // port while the thread still reads it.
  if (StartOwnedThread(&port->pollThread, PollThread, port, THREAD_PRIORITY_LOWEST)) return true;
  EndPoll(port);
  return false;
}

bool StopPollThread(Port* port) {
  {
    MonitorLockGuard guard;
    port->flags &= ~PF_POLL_RUN;
    if (port->ipp->StatusEvent) SetEvent(port->ipp->StatusEvent);
  }
  for (int i = 0; i < kStopPolls && (port->flags & PF_POLL_ALIVE); ++i) Sleep(kStopPollMs);
  // A thread still inside a query stays the port's until it ends (the port
  // is kept in use), and the slot is free for the next start.
  return JoinOwnedThread(port, &port->pollThread, (port->flags & PF_POLL_ALIVE) ? 0 : kJoinMs) &&
         !(port->flags & PF_POLL_ALIVE);
}
