// EnumPorts and the network connection scan.
#pragma once
#include "monitor/spooler_calls.h"

BOOL WINAPI EnumPorts(LPSTR serverName, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                      LPDWORD returned);
// Places strings downward from end, filling the pointer fields of one
// structure at the given offsets; returns the new end.
char* PackStrings(const char* const* strings, BYTE* structure, const DWORD* offsets, int count,
                  char* end);
void ScanNetworkConnections();
void SweepNetworkPorts();
