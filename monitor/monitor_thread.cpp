#include "monitor/monitor_thread.h"

#include <stdlib.h>

#include "monitor/monitor_names.h"

namespace {
const DWORD kThreadStack = 16384;

struct ThreadStart {
  LPTHREAD_START_ROUTINE routine;
  void* argument;
  HMODULE pin;  // null when the monitor is not a separate module
};

// A second load of our own file is the reference Windows 95 offers; the
// module is the one already loaded, never a new copy.
HMODULE PinMonitorModule() {
  HMODULE module = MonitorModule();
  if (module == GetModuleHandleA(nullptr)) return nullptr;
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  path[n] = '\0';
  return LoadLibraryA(path);
}

DWORD WINAPI RunPinned(void* parameter) {
  ThreadStart start = *static_cast<ThreadStart*>(parameter);
  free(parameter);
  DWORD result = start.routine(start.argument);
  if (start.pin) FreeLibraryAndExitThread(start.pin, result);
  return result;
}
}  // namespace

HANDLE CreateMonitorThread(LPTHREAD_START_ROUTINE routine, void* argument, int priority) {
  ThreadStart* start = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
  if (!start) return nullptr;
  *start = ThreadStart{routine, argument, PinMonitorModule()};
  HANDLE thread = CreateThread(nullptr, kThreadStack, RunPinned, start, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    if (start->pin) FreeLibrary(start->pin);
    free(start);
    return nullptr;
  }
  SetThreadPriority(thread, priority);
  return thread;
}

bool StartMonitorThread(LPTHREAD_START_ROUTINE routine, void* argument, int priority) {
  HANDLE thread = CreateMonitorThread(routine, argument, priority);
  if (!thread) return false;
  ResumeThread(thread);
  CloseHandle(thread);
  return true;
}
