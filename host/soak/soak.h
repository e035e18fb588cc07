// The soak run: many jobs through one host process, a thread per port as a
// spooler has, over every port kind, with healthy, stalled, resetting,
// vanished and deleted jobs mixed, against printers on loopback. Each job
// is judged: done only if the printer got it whole; otherwise reset at the
// printer or never sent.
#pragma once
#include <string>

#include "monitor/win.h"

struct SoakOptions {
  DWORD jobs = 40;
  DWORD maxJobBytes = 262144;     // healthy jobs: 1 byte up to this
  DWORD stallJobBytes = 16000000; // enough to fill every buffer to a stalled printer
  DWORD seed = 1;
  bool eachJob = true;            // a line per job, not only the summary
};

// Runs the soak with a private copy of the monitor DLL; the helper programs
// (the stand-in mail sender) are taken from programFolder. The exit code:
// 0 when every job was judged right and no thread was left behind.
int RunSoak(const std::string& dll, const std::string& programFolder, const SoakOptions& options);
