#include "host/soak/process_figures.h"

#include <stdio.h>

// after the Windows headers they build on
#include <psapi.h>
#include <tlhelp32.h>

namespace {
const ULONG_PTR kHandleProbeLimit = 1 << 16;

// Newer than the systems the host stands in for: looked up, not linked.
DWORD CountHandles() {
  typedef BOOL(WINAPI * HandleCountFn)(HANDLE, PDWORD);
  HandleCountFn count = reinterpret_cast<HandleCountFn>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcessHandleCount"));
  DWORD handles = 0;
  if (count && count(GetCurrentProcess(), &handles) && handles) return handles;
  // Without the call (or a count of 0, which no process has), probe the
  // handle values themselves: they are small multiples of 4.
  DWORD flags;
  for (ULONG_PTR value = 4; value < kHandleProbeLimit; value += 4)
    handles += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != FALSE;
  return handles;
}

DWORD CountThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  DWORD count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snapshot);
  return count;
}
}  // namespace

ProcessFigures MeasureProcess() {
  ProcessFigures figures;
  figures.handles = CountHandles();
  figures.threads = CountThreads();
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
    figures.privateBytes = memory.PagefileUsage;
    figures.workingSet = memory.WorkingSetSize;
  }
  return figures;
}

std::string FormatFigures(const ProcessFigures& f) {
  char line[160];
  snprintf(line, sizeof line, "handles %lu, threads %lu, private %lu KiB, working set %lu KiB",
           static_cast<unsigned long>(f.handles), static_cast<unsigned long>(f.threads),
           static_cast<unsigned long>(f.privateBytes / 1024),
           static_cast<unsigned long>(f.workingSet / 1024));
  return line;
}
