// The one monitor lock: guards the port list, port flags, the network scan
// state and the spooler calls made for ports. Never held across network
// I/O, a dialog, or a wait for a thread.
#pragma once
#include "monitor/win.h"

void MonitorLock();
void MonitorUnlock();

struct MonitorLockGuard {
  MonitorLockGuard() { MonitorLock(); }
  ~MonitorLockGuard() { MonitorUnlock(); }
  MonitorLockGuard(const MonitorLockGuard&) = delete;
  MonitorLockGuard& operator=(const MonitorLockGuard&) = delete;
};

struct Port;
// Flag changes of a port, under the lock.
void SetPortFlags(Port* port, unsigned set, unsigned clear);
