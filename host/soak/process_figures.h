// What a long run must leave flat: the host process's handles, threads and
// memory.
#pragma once
#include <string>

#include "monitor/win.h"

struct ProcessFigures {
  DWORD handles = 0;
  DWORD threads = 0;
  SIZE_T privateBytes = 0;  // committed memory of the process
  SIZE_T workingSet = 0;
};

ProcessFigures MeasureProcess();
std::string FormatFigures(const ProcessFigures& figures);
