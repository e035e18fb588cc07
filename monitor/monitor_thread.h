// Threads that run monitor code. Each holds its own reference to the
// monitor module until it has returned, so a host that unloads the monitor
// while a scan, a status watch or a prompt is still finishing never leaves
// that thread running in freed code.
#pragma once
#include "monitor/win.h"

// Starts routine(argument) at the given priority; false when no thread
// could be made (routine is then never called).
bool StartMonitorThread(LPTHREAD_START_ROUTINE routine, void* argument, int priority);
// The same thread, created suspended: the caller records the handle where
// others can see it, then resumes the thread and owns the handle. Null when
// no thread could be made.
HANDLE CreateMonitorThread(LPTHREAD_START_ROUTINE routine, void* argument, int priority);
