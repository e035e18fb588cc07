// spoolhost's IPP checks, through the monitor's own IPP code: a printer URL
// as the monitor parses it, and one Get-Printer-Attributes exchange.
#pragma once
#include <stdint.h>

#include <string>

// True when the monitor can use url; otherwise why not.
bool CheckIppUrl(const std::string& url, std::string* problem);
// True when a proxy host name can stand in a request.
bool CheckProxyName(const std::string& host, std::string* problem);

struct IppQuery {
  std::string url;
  std::string proxyHost;   // empty: no proxy
  uint32_t proxyPort = 0;
  std::string user, password;
  bool basicAuth = false;
  int query = 1;           // 0 make and model; 1 state, reasons, accepting; 2 state, reasons
  uint32_t timeoutMs = 15000;
};

// Runs the query and describes the answer in report. True when the printer
// answered with success (HTTP 2xx, IPP successful, accepting when asked).
bool RunIppQuery(const IppQuery& query, std::string* report);
