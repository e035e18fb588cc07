// What the transport tests share: a port record as the pipeline leaves it
// at the start of a job, and a spooler that knows one job.
#pragma once
#include <string>

#include "monitor/port.h"
#include "monitor/win.h"

// One spooler job: its names and status; SetJob writes the status back and
// a cancel marks it deleting.
struct FakeSpoolerJob {
  std::string user, document;
  volatile DWORD status = JOB_STATUS_PRINTING;
  volatile bool cancelled = false;
};

// Installs the fake spooler for the life of the object.
class FakeSpooler {
 public:
  FakeSpooler();
  ~FakeSpooler();
  FakeSpoolerJob job;
  HANDLE printer() const { return reinterpret_cast<HANDLE>(0x5150); }
};

// A port of the given kind aimed at host, with job fields reset.
struct TestPort {
  TestPort(uint32_t printMode, const char* host, uint32_t jobId = 7);
  ~TestPort();
  Port port = {};
  LprSettings lpr = {};
  RawSettings raw = {};
  Port* operator->() { return &port; }
  Port* get() { return &port; }
};

std::string PatternBytes(size_t n, unsigned seed = 1);
