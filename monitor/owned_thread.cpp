#include "monitor/owned_thread.h"

#include "monitor/monitor_lock.h"
#include "monitor/monitor_thread.h"
#include "monitor/port.h"

namespace {
bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// Closes the handle when its thread has ended; true when the place is free
// afterwards. Under the monitor lock, by the one thread that may close it.
bool ReapSlot(HANDLE* slot) {
  if (!*slot) return true;
  if (!HasEnded(*slot)) return false;
  CloseHandle(*slot);
  *slot = nullptr;
  return true;
}

bool RetireLate(Port* port, HANDLE thread) {
  for (HANDLE& late : port->lateThreads) {
    ReapSlot(&late);
    if (!late) {
      late = thread;
      return true;
    }
  }
  return false;
}
}  // namespace

bool StartOwnedThread(OwnedThread* slot, LPTHREAD_START_ROUTINE routine, void* argument,
                      int priority) {
  {
    MonitorLockGuard guard;
    if (!ReapSlot(&slot->handle)) return false;
  }
  HANDLE thread = CreateMonitorThread(routine, argument, priority);
  if (!thread) return false;
  {
    // Known to the port before it runs a single instruction.
    MonitorLockGuard guard;
    slot->handle = thread;
  }
  ResumeThread(thread);
  return true;
}

bool JoinOwnedThread(Port* port, OwnedThread* slot, DWORD ms) {
  HANDLE thread;
  {
    MonitorLockGuard guard;
    thread = slot->handle;
  }
  if (!thread) return true;
  // Only the port's job thread starts and joins its slots, so the handle
  // stays open while it is waited for here.
  bool ended = WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
  MonitorLockGuard guard;
  if (ended) {
    CloseHandle(thread);
    slot->handle = nullptr;
  } else if (RetireLate(port, thread)) {
    slot->handle = nullptr;
  }
  return ended;
}

bool PortHasLiveThread(Port* port) {
  // Slot handles are only looked at: their job thread may be waiting on one.
  const HANDLE slots[] = {port->statusThread.handle, port->promptThread.handle,
                          port->pollThread.handle};
  bool live = false;
  for (HANDLE thread : slots) live = (thread && !HasEnded(thread)) || live;
  for (HANDLE& late : port->lateThreads) live = !ReapSlot(&late) || live;
  return live;
}

void ReleasePortThreads(Port* port) {
  HANDLE* slots[] = {&port->statusThread.handle, &port->promptThread.handle,
                     &port->pollThread.handle};
  for (HANDLE* slot : slots) {
    if (*slot) CloseHandle(*slot);
    *slot = nullptr;
  }
  for (HANDLE& late : port->lateThreads) {
    if (late) CloseHandle(late);
    late = nullptr;
  }
}
