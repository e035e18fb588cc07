// The table of entry points a Windows 95/98-class spooler receives from
// InitializeMonitorEx, and the structures that cross that boundary.
#pragma once
#include "monitor/spooler_calls.h"  // winspool.h first, its name macros undone

struct MonitorTable {
  BOOL(WINAPI* EnumPorts)(LPSTR serverName, DWORD level, LPBYTE ports, DWORD size,
                          LPDWORD needed, LPDWORD returned);
  BOOL(WINAPI* OpenPort)(LPSTR portName, PHANDLE handle);
  BOOL(WINAPI* OpenPortEx)(LPSTR portName, LPSTR printerName, PHANDLE handle,
                           MonitorTable* monitor);
  BOOL(WINAPI* StartDocPort)(HANDLE port, LPSTR printerName, DWORD jobId, DWORD level,
                             LPBYTE docInfo);
  BOOL(WINAPI* WritePort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
  BOOL(WINAPI* ReadPort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
  BOOL(WINAPI* EndDocPort)(HANDLE port);
  BOOL(WINAPI* ClosePort)(HANDLE port);
  BOOL(WINAPI* AddPort)(LPSTR serverName, HWND window, LPSTR monitorName);
  BOOL(WINAPI* ConfigurePort)(LPSTR serverName, HWND window, LPSTR portName);
  BOOL(WINAPI* DeletePort)(LPSTR serverName, HWND window, LPSTR portName);
  BOOL(WINAPI* GetPrinterDataFromPort)(HANDLE port, DWORD controlId, LPSTR valueName,
                                       LPSTR inBuffer, DWORD inSize, LPSTR outBuffer,
                                       DWORD outSize, LPDWORD returned);
  BOOL(WINAPI* SetPortTimeOuts)(HANDLE port, LPCOMMTIMEOUTS timeouts, DWORD reserved);
};

typedef BOOL(WINAPI* InitializeMonitorExFn)(LPSTR registryRoot, MonitorTable* table);
