#include "monitor/spooler_calls.h"

namespace {
SpoolerCalls g_calls;
bool g_bound;

template <typename Fn>
void Bind(HMODULE module, Fn& slot, const char* name) {
  slot = module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// The system's own functions, bound on first use.
void BindSystem() {
  HMODULE spool = LoadLibraryA("winspool.drv");
  HMODULE mpr = LoadLibraryA("mpr.dll");
  Bind(spool, g_calls.OpenPrinterA, "OpenPrinterA");
  Bind(spool, g_calls.ClosePrinter, "ClosePrinter");
  Bind(spool, g_calls.GetPrinterA, "GetPrinterA");
  Bind(spool, g_calls.SetPrinterA, "SetPrinterA");
  Bind(spool, g_calls.GetJobA, "GetJobA");
  Bind(spool, g_calls.SetJobA, "SetJobA");
  Bind(spool, g_calls.EnumPortsA, "EnumPortsA");
  Bind(mpr, g_calls.WNetOpenEnumA, "WNetOpenEnumA");
  Bind(mpr, g_calls.WNetEnumResourceA, "WNetEnumResourceA");
  Bind(mpr, g_calls.WNetCloseEnum, "WNetCloseEnum");
}

// Stand-ins for functions the system lacks: each fails cleanly.
BOOL WINAPI NoOpenPrinter(LPSTR, LPHANDLE printer, LPPRINTER_DEFAULTSA) {
  if (printer) *printer = nullptr;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
BOOL WINAPI NoHandleCall(HANDLE) { return FALSE; }
BOOL WINAPI NoGetPrinter(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) { return FALSE; }
BOOL WINAPI NoSetPrinter(HANDLE, DWORD, LPBYTE, DWORD) { return FALSE; }
BOOL WINAPI NoGetJob(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD) { return FALSE; }
BOOL WINAPI NoSetJob(HANDLE, DWORD, DWORD, LPBYTE, DWORD) { return FALSE; }
BOOL WINAPI NoEnumPorts(LPSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
  if (needed) *needed = 0;
  if (returned) *returned = 0;
  return TRUE;
}
DWORD WINAPI NoOpenEnum(DWORD, DWORD, DWORD, LPNETRESOURCEA, LPHANDLE) {
  return ERROR_NO_NETWORK;
}
DWORD WINAPI NoEnumResource(HANDLE, LPDWORD, LPVOID, LPDWORD) { return ERROR_NO_MORE_ITEMS; }
DWORD WINAPI NoCloseEnum(HANDLE) { return NO_ERROR; }

void FillGaps() {
  if (!g_calls.OpenPrinterA) g_calls.OpenPrinterA = NoOpenPrinter;
  if (!g_calls.ClosePrinter) g_calls.ClosePrinter = NoHandleCall;
  if (!g_calls.GetPrinterA) g_calls.GetPrinterA = NoGetPrinter;
  if (!g_calls.SetPrinterA) g_calls.SetPrinterA = NoSetPrinter;
  if (!g_calls.GetJobA) g_calls.GetJobA = NoGetJob;
  if (!g_calls.SetJobA) g_calls.SetJobA = NoSetJob;
  if (!g_calls.EnumPortsA) g_calls.EnumPortsA = NoEnumPorts;
  if (!g_calls.WNetOpenEnumA) g_calls.WNetOpenEnumA = NoOpenEnum;
  if (!g_calls.WNetEnumResourceA) g_calls.WNetEnumResourceA = NoEnumResource;
  if (!g_calls.WNetCloseEnum) g_calls.WNetCloseEnum = NoCloseEnum;
}
}  // namespace

extern "C" __declspec(dllexport) void WINAPI SetSpoolerCalls(const SpoolerCalls* calls) {
  g_calls = calls ? *calls : SpoolerCalls{};
  if (!calls) BindSystem();
  FillGaps();
  g_bound = true;
}

const SpoolerCalls& Spooler() {
  if (!g_bound) SetSpoolerCalls(nullptr);
  return g_calls;
}
