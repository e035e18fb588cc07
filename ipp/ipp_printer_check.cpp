#include "ipp/ipp_http.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_requests.h"
#include "transport/socket_layer.h"

namespace {
const DWORD kAfterQueryMs = 50;
const DWORD kNotAcceptingWaitMs = 15000;  // how often a printer that takes no jobs is asked
const uint32_t kPrinterStatusOffline = 0x80;
const uint32_t kPrinterStatusProcessing = 0x4000;
const uint8_t kSeverityError = 0x08;
const uint32_t kPrinterProcessing = 103;
const uint32_t kPrinterStopped = 104;
}  // namespace

bool QueryPrinter(Port* port, int query) {
  SOCKET* status = &port->ipp->StatusSocket;
  if (!IppConnect(port, status, false)) {
    CloseSocket(nullptr, status, false);
    return false;
  }
  if (!SendGetPrinterAttributes(port, query)) {
    CloseSocket(nullptr, status, false);
    return false;
  }
  bool ok = ReadHttpResponse(port, *status, 1);
  if (port->ErrorKind == kSocketFailed) port->ErrorKind = kIppNotReachable;
  CloseSocket(nullptr, status, false);
  Sleep(kAfterQueryMs);
  return ok;
}

bool VerifyPrinterState(Port* port, int query) {
  if (port->flags & PF_POLL_RUN) StopPollThread(port);
  if (QueryPrinter(port, query)) return true;
  switch (port->ErrorKind) {
    case 0:
      port->ErrorKind = kIppNotReachable;
      return false;
    case kSocketTimedOut:
      port->ErrorKind = kIppNoResponse;
      return false;
    case kPrinterProcessing:
      if (!(port->ipp->StateFlags & kSeverityError) &&
          !(port->printerStatus & kPrinterStatusOffline))
        port->printerStatus |= kPrinterStatusProcessing;
      return true;
    case kPrinterStopped:
      if (port->ipp->StateFlags & kSeverityError) StartPollThread(port);
      return true;
    case kIppNotAccepting:
      Sleep(kNotAcceptingWaitMs);
      return false;
    default:
      return false;
  }
}
