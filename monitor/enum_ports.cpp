// EnumPorts: the port list as PORT_INFO_1/2, and the scan that lists the
// machine's connected network printers as ports of this monitor.
#include "monitor/enum_ports.h"

#include <stdlib.h>
#include <string.h>

#include "monitor/bounded_text.h"
#include "monitor/monitor_lock.h"
#include "monitor/monitor_names.h"
#include "monitor/monitor_thread.h"
#include "monitor/port_list.h"
#include "monitor/spooler_calls.h"

namespace {
const DWORD kScanIntervalMs = 10000;
const DWORD kScanWaitMs = 3000;
const DWORD kEnumBuffer = 4096;
// No connection's names come near this; a provider asking for more is wrong.
const DWORD kMaxEnumBuffer = 65536;
// A provider that keeps asking for more room is not followed for ever.
const int kMaxEnumRounds = 1000;

DWORD g_lastScan;
LONG g_scanThreads;
HANDLE g_scanDone;  // the event of an EnumPorts that waits for the scan

size_t Length(const char* text) { return text ? strlen(text) : 0; }

const char* DescriptionOf(const Port* port) {
  return (port->flags & PF_NETWORK) ? port->remoteName : port->description;
}

DWORD NeededFor(const Port* port, DWORD level) {
  if (level == 1) return static_cast<DWORD>(Length(port->name) + 1 + sizeof(PORT_INFO_1A));
  return static_cast<DWORD>(Length(port->name) + Length(DescriptionOf(port)) +
                            Length(MonitorName()) + 3 + sizeof(PORT_INFO_2A));
}

void NoteConnection(const NETRESOURCEA& resource) {
  static const PortSetup kNoSetup{};
  MonitorLockGuard guard;
  Port* port = FindPort(resource.lpLocalName);
  if (!port) {
    char name[MAX_PATH + 2];
    if (!FormatText(name, sizeof name, "%s:", resource.lpLocalName)) return;
    port = AddPortToList(&kNoSetup, name, nullptr, PM_LPR);
    if (!port) return;
  }
  free(port->remoteName);
  port->remoteName = DuplicateText(resource.lpRemoteName);
  port->flags |= PF_NETWORK | PF_SEEN;
}

DWORD WINAPI ScanThread(void*) {
  ScanNetworkConnections();
  return 0;
}
}  // namespace

char* PackStrings(const char* const* strings, BYTE* structure, const DWORD* offsets, int count,
                  char* end) {
  for (int i = 0; i < count; ++i) {
    char** field = reinterpret_cast<char**>(structure + offsets[i]);
    if (!strings[i]) {
      *field = nullptr;
      continue;
    }
    size_t n = strlen(strings[i]) + 1;
    end -= n;
    memcpy(end, strings[i], n);
    *field = end;
  }
  return end;
}

void SweepNetworkPorts() {
  MonitorLockGuard guard;
  Port* port = FirstPort();
  while (port) {
    Port* next = port->next;
    if (port->flags & PF_NETWORK) {
      if (port->flags & PF_SEEN) {
        port->flags &= ~PF_SEEN;
      } else if (PortIsInUse(port)) {
        // Still in use: it stays, as an ordinary port, until the next sweep.
        port->flags &= ~PF_NETWORK;
      } else {
        free(port->remoteName);
        port->remoteName = nullptr;
        RemovePortFromList(port->name);
      }
    }
    port = next;
  }
}

void ScanNetworkConnections() {
  const SpoolerCalls& spooler = Spooler();
  HANDLE enumeration;
  if (spooler.WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_PRINT, 0, nullptr, &enumeration) ==
      NO_ERROR) {
    DWORD capacity = kEnumBuffer;
    void* buffer = malloc(capacity);
    for (int round = 0; buffer && round < kMaxEnumRounds; ++round) {
      DWORD count = 0xFFFFFFFF, size = capacity;
      DWORD rc = spooler.WNetEnumResourceA(enumeration, &count, buffer, &size);
      if (rc == ERROR_MORE_DATA) {
        // One entry larger than the buffer: make room for it once, within
        // reason, instead of asking again with the same buffer for ever.
        if (size <= capacity || size > kMaxEnumBuffer) break;
        void* larger = realloc(buffer, size);
        if (!larger) break;
        buffer = larger;
        capacity = size;
        continue;
      }
      if (rc != NO_ERROR || count > capacity / sizeof(NETRESOURCEA)) break;
      const NETRESOURCEA* entries = static_cast<const NETRESOURCEA*>(buffer);
      for (DWORD i = 0; i < count; ++i)
        if (entries[i].lpLocalName && entries[i].lpLocalName[0]) NoteConnection(entries[i]);
    }
    free(buffer);
    spooler.WNetCloseEnum(enumeration);
  }
  MonitorLockGuard guard;
  SweepNetworkPorts();
  g_scanThreads = 0;
  if (g_scanDone) SetEvent(g_scanDone);
}

static void ScanIfDue() {
  // Called under the lock; leaves it while waiting for the scan.
  DWORD now = GetTickCount();
  if (now - g_lastScan <= kScanIntervalMs || g_scanThreads != 0) return;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!event) return;
  g_lastScan = now;
  g_scanDone = event;
  if (StartMonitorThread(ScanThread, nullptr, THREAD_PRIORITY_NORMAL)) {
    ++g_scanThreads;
    MonitorUnlock();
    WaitForSingleObject(event, kScanWaitMs);
    MonitorLock();
    CloseHandle(event);
    g_scanDone = nullptr;
  } else {
    CloseHandle(event);
    g_scanDone = nullptr;
    ScanNetworkConnections();
  }
}

BOOL WINAPI EnumPorts(LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                      LPDWORD returned) {
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  MonitorLockGuard guard;
  ScanIfDue();

  DWORD total = 0;
  for (Port* port = FirstPort(); port; port = port->next) total += NeededFor(port, level);
  if (needed) *needed = total;
  if (total > size || (!buffer && total > 0)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DWORD count = 0;
  char* end = reinterpret_cast<char*>(buffer) + size;
  BYTE* next = buffer;
  for (Port* port = FirstPort(); port; port = port->next, ++count) {
    if (level == 1) {
      static const DWORD kOffsets[] = {offsetof(PORT_INFO_1A, pName)};
      const char* strings[] = {port->name};
      end = PackStrings(strings, next, kOffsets, 1, end);
      next += sizeof(PORT_INFO_1A);
    } else {
      static const DWORD kOffsets[] = {offsetof(PORT_INFO_2A, pPortName),
                                       offsetof(PORT_INFO_2A, pMonitorName),
                                       offsetof(PORT_INFO_2A, pDescription)};
      const char* strings[] = {port->name, MonitorName(), DescriptionOf(port)};
      PORT_INFO_2A* info = reinterpret_cast<PORT_INFO_2A*>(next);
      end = PackStrings(strings, next, kOffsets, 3, end);
      info->fPortType = (port->flags & PF_NETWORK) ? PORT_TYPE_WRITE | PORT_TYPE_REDIRECTED
                                                   : PORT_TYPE_WRITE;
      info->Reserved = 0;
      next += sizeof(PORT_INFO_2A);
    }
  }
  if (returned) *returned = count;
  return TRUE;
}
