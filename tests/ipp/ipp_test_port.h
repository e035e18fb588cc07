// What the IPP tests share: a port record with IPP settings as a job start
// leaves them, and the responses captured from a real IPP printer.
#pragma once
#include <string>

#include "monitor/port.h"

struct IppTestPort {
  // url is parsed as the monitor parses it; time-outs in ms.
  explicit IppTestPort(const std::string& url, DWORD timeoutMs = 5000);
  ~IppTestPort();
  Port port = {};
  IppSettings ipp = {};
  bool urlAccepted = false;
  Port* get() { return &port; }
};

// One encoded IPP attribute: tag, name (empty: a further value), value.
std::string Attr(uint8_t tag, const std::string& name, const std::string& value);

// A printer's successful HTTP answer carrying these IPP attributes.
std::string IppAnswer(const std::string& attributes);
// The printer-state attribute (3 idle, 4 processing, 5 stopped).
std::string PrinterState(int state);

// A file of tests/ipp/corpus (e.g. "http/gpa-state.http"), empty if missing.
std::string ReadCorpus(const std::string& name);
