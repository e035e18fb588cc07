// Threads a port starts for itself (the job-status watch, the retry prompt,
// a printer poll): the port keeps each thread's handle until the thread has
// ended, so nothing the thread uses is freed or reused under it.
#pragma once
#include "monitor/win.h"

struct Port;

// One thread slot of a port. The handle is set and cleared under the
// monitor lock; null when the slot is free.
struct OwnedThread {
  HANDLE handle;
};

// Threads whose stop timed out stay the port's until they end; a port
// keeps this many of them before it refuses to start more.
const int kMaxLateThreads = 4;

// Starts routine(argument) in the slot. False when no thread could be made,
// or when the slot still holds a thread that has not ended.
bool StartOwnedThread(OwnedThread* slot, LPTHREAD_START_ROUTINE routine, void* argument,
                      int priority);
// Waits up to ms for the slot's thread to end. True when it has ended (the
// slot is free again) or there was none; false when it still runs: the
// thread then moves to the port's late threads, which keep the port in use
// until they end, and the slot is free for the next job.
bool JoinOwnedThread(Port* port, OwnedThread* slot, DWORD ms);
// True while any thread of the port (in a slot or late) has not ended;
// closes the handles of late threads that have. Under the monitor lock.
bool PortHasLiveThread(Port* port);
// Closes every handle the port still keeps; for a port that is being freed
// and has no live thread. Under the monitor lock.
void ReleasePortThreads(Port* port);
