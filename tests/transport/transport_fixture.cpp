#include "tests/transport/transport_fixture.h"

#include <string.h>

#include "monitor/bounded_text.h"
#include "monitor/spooler_calls.h"
#include "transport/socket_layer.h"

extern "C" void WINAPI SetSpoolerCalls(const SpoolerCalls* calls);

namespace {
FakeSpoolerJob* g_job;

BOOL WINAPI FakeGetJob(HANDLE, DWORD, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (!g_job || (level != 1 && level != 2)) return FALSE;
  size_t head = level == 1 ? sizeof(JOB_INFO_1A) : sizeof(JOB_INFO_2A);
  size_t total = head + g_job->user.size() + 1 + g_job->document.size() + 1;
  *needed = static_cast<DWORD>(total);
  if (size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memset(buffer, 0, total);
  char* user = reinterpret_cast<char*>(buffer) + head;
  char* document = user + g_job->user.size() + 1;
  memcpy(user, g_job->user.c_str(), g_job->user.size() + 1);
  memcpy(document, g_job->document.c_str(), g_job->document.size() + 1);
  if (level == 1) {
    JOB_INFO_1A* job = reinterpret_cast<JOB_INFO_1A*>(buffer);
    job->pUserName = user;
    job->pDocument = document;
    job->Status = g_job->status;
  } else {
    JOB_INFO_2A* job = reinterpret_cast<JOB_INFO_2A*>(buffer);
    job->pUserName = user;
    job->pDocument = document;
    job->Status = g_job->status;
  }
  return TRUE;
}

BOOL WINAPI FakeSetJob(HANDLE, DWORD, DWORD level, LPBYTE buffer, DWORD command) {
  if (!g_job) return FALSE;
  if (level == 2 && buffer) g_job->status = reinterpret_cast<JOB_INFO_2A*>(buffer)->Status;
  if (command == JOB_CONTROL_CANCEL) {
    g_job->cancelled = true;
    g_job->status |= JOB_STATUS_DELETING;
  }
  return TRUE;
}
}  // namespace

FakeSpooler::FakeSpooler() {
  g_job = &job;
  SpoolerCalls calls = {};
  calls.GetJobA = FakeGetJob;
  calls.SetJobA = FakeSetJob;
  SetSpoolerCalls(&calls);
}

FakeSpooler::~FakeSpooler() {
  SpoolerCalls none = {};
  SetSpoolerCalls(&none);
  g_job = nullptr;
}

TestPort::TestPort(uint32_t printMode, const char* host, uint32_t jobId) {
  port.PrintMode = printMode;
  port.socket = INVALID_SOCKET;
  port.file = INVALID_HANDLE_VALUE;
  port.jobId = jobId;
  port.CmdTmout = 10000;
  port.DatTmout = 10000;
  if (printMode == PM_LPR) {
    port.lpr = &lpr;
    CopyText(lpr.HostName, host);
    CopyText(lpr.PortName, "lp");
    lpr.NonRFCPorts = 1;
  } else {
    port.raw = &raw;
    CopyText(raw.HostName, host);
  }
}

TestPort::~TestPort() { CloseSocket(&port, &port.socket, true); }

std::string PatternBytes(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 16);
  }
  return bytes;
}
