// Runs one print job through a monitor's entry points the way the spooler
// does: OpenPort, StartDocPort, WritePort piece by piece, EndDocPort,
// ClosePort, with the job kept in the SpoolerModel.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/spooler_model.h"
#include "monitor/monitor_table.h"

struct PrintRequest {
  std::string port;        // the port the job is printed on (OpenPort)
  std::string outputFile;  // DOC_INFO_1 pOutputFile; empty: none
  std::string printer = "Spoolhost Printer";
  DWORD printerAttributes = 0;
  DWORD jobId = 1;
  std::string user = "user";
  std::string document = "document";
  std::string datatype = "RAW";
  DWORD piece = 16384;  // bytes per WritePort
  // The job's bytes: the file at `file`, or `data` when no file is given.
  std::string file;
  std::string data;
  // The job's size as the spooler reports it; kSizeOfData: the bytes' count.
  static const DWORD kSizeOfData = 0xFFFFFFFF;
  DWORD spoolerSize = kSizeOfData;
  std::vector<JobAction> actions;  // scripted user actions on this job
  // Told the bytes taken so far after every WritePort (may be empty).
  std::function<void(DWORD bytesTaken)> onProgress;
  // Like a spooler, stop feeding a job that is being deleted and hold back
  // the next piece while it is paused.
  bool stopWhenDeleting = true;
  bool holdWhilePaused = true;
};

struct CallOutcome {
  bool called = false;
  BOOL result = FALSE;
  DWORD error = 0;  // GetLastError right after the call
};

struct PrintReport {
  std::string problem;  // set when the job could not be run at all
  CallOutcome open, start, end, close;
  DWORD writeCalls = 0;
  CallOutcome lastWrite;     // the last WritePort call
  CallOutcome failedWrite;   // the first WritePort that failed, if any
  DWORD bytesOffered = 0;
  DWORD bytesTaken = 0;      // sum of WritePort's written counts
  DWORD fileSize = 0;
  bool stoppedDeleting = false;  // feeding stopped because the job was deleted
  DWORD finalJobStatus = 0;
  DWORD finalPrinterStatus = 0;
  std::vector<StatusEvent> events;  // the job's and its printer's status changes

  // Every entry point called succeeded and every byte was taken.
  bool Succeeded() const;
};

PrintReport RunPrintJob(const MonitorTable& monitor, const PrintRequest& request);
std::string FormatPrintReport(const PrintReport& report);
