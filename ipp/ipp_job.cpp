#include "ipp/ipp_job.h"

#include "transport/socket_layer.h"
#include "transport/transports.h"

// IPP delivery is not part of this build; StartDocPort refuses IPP jobs,
// so these are never reached with a job.
bool IppWrite(Port* port, const uint8_t*, uint32_t, uint32_t*) {
  port->ErrorKind = 102;
  return false;
}
bool IppEndJob(Port*) { return false; }

bool IppSendWithRetry(Port* port, SOCKET s, const uint8_t* data, uint32_t length,
                      uint32_t* counter, bool checkCancel) {
  return SendWithTimeout(port, s, data, length, counter, checkCancel);
}
