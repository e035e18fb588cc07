#include "transport/transports.h"

// IPP delivery is not part of this build; StartDocPort refuses IPP jobs,
// so these are never reached with a job.
bool IppWrite(Port* port, const uint8_t*, uint32_t, uint32_t*) {
  port->ErrorKind = 102;
  return false;
}
bool IppEndJob(Port*) { return false; }
