// The spooler and network-connection functions the monitor calls back.
// A real system binds them from winspool.drv and mpr.dll; a host that is
// not the system spooler hands in its own table through SetSpoolerCalls.
#pragma once
#include <windows.h>
#include <winnetwk.h>
#include <winspool.h>

struct SpoolerCalls {
  BOOL(WINAPI* OpenPrinterA)(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);
  BOOL(WINAPI* ClosePrinter)(HANDLE printer);
  BOOL(WINAPI* GetPrinterA)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                            LPDWORD needed);
  BOOL(WINAPI* SetPrinterA)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command);
  BOOL(WINAPI* GetJobA)(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size,
                        LPDWORD needed);
  BOOL(WINAPI* SetJobA)(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer,
                        DWORD command);
  BOOL(WINAPI* EnumPortsA)(LPSTR serverName, DWORD level, LPBYTE buffer, DWORD size,
                           LPDWORD needed, LPDWORD returned);
  DWORD(WINAPI* WNetOpenEnumA)(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource,
                               LPHANDLE handle);
  DWORD(WINAPI* WNetEnumResourceA)(HANDLE handle, LPDWORD count, LPVOID buffer,
                                   LPDWORD size);
  DWORD(WINAPI* WNetCloseEnum)(HANDLE handle);
};

// Exported by the monitor (undecorated). Must be called before
// InitializeMonitorEx; a null table goes back to the system's functions.
typedef void(WINAPI* SetSpoolerCallsFn)(const SpoolerCalls* calls);

// The table in force inside the monitor.
const SpoolerCalls& Spooler();

// The monitor's entry points keep the spooler's plain names, which
// winspool.h claims as macros for its own A/W functions.
#undef EnumPorts
#undef AddPort
#undef ConfigurePort
#undef DeletePort
