#include "monitor/monitor_lock.h"

#include "monitor/port.h"

namespace {
// Made when the library loads, so that no caller can race its creation.
struct Lock {
  CRITICAL_SECTION section;
  Lock() { InitializeCriticalSection(&section); }
} g_lock;
}  // namespace

void MonitorLock() { EnterCriticalSection(&g_lock.section); }

void MonitorUnlock() { LeaveCriticalSection(&g_lock.section); }

void SetPortFlags(Port* port, unsigned set, unsigned clear) {
  MonitorLockGuard guard;
  port->flags = (port->flags | set) & ~clear;
}
