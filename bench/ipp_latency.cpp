// Latency of small jobs through one port: loads the monitor beside this
// program with the spooler model, as spoolhost does, and prints the same
// file N times, timing each job from StartDocPort to EndDocPort (OpenPort
// and ClosePort included, which cost nothing on the network). One line per
// job in milliseconds, for the bench script to take the median and spread.
//
//   ipp_latency PORT FILE N
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "host/job_driver.h"
#include "host/monitor_loader.h"
#include "host/spooler_model.h"

namespace {
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n < sizeof path ? n : 0);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: ipp_latency PORT FILE N\n");
    return 2;
  }
  int jobs = atoi(argv[3]);
  if (jobs < 1 || jobs > 100000) jobs = 1;
  MonitorLoader loader;
  SpoolerModel::Instance().Reset();
  if (!loader.Load(ProgramFolder() + "\\ZORMON.DLL", SpoolerModel::Calls())) {
    fprintf(stderr, "ipp_latency: %s\n", loader.error().c_str());
    return 1;
  }
  SpoolerModel::Instance().SetMonitor(&loader.table());
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  int failed = 0;
  for (int i = 1; i <= jobs; ++i) {
    PrintRequest request;
    request.port = argv[1];
    request.file = argv[2];
    request.jobId = static_cast<DWORD>(i);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    PrintReport report = RunPrintJob(loader.table(), request);
    QueryPerformanceCounter(&end);
    if (!report.Succeeded()) {
      ++failed;
      fprintf(stderr, "job %d failed:\n%s\n", i, FormatPrintReport(report).c_str());
    }
    printf("%.1f\n", Milliseconds(start, end, frequency));
    fflush(stdout);
  }
  SpoolerModel::Instance().SetMonitor(nullptr);
  loader.Unload();
  return failed ? 1 : 0;
}
