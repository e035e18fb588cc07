#include "transport/transports.h"

// IPP delivery is not built yet: an IPP job fails as a connection that
// cannot be made, without a prompt loop.
bool IppWrite(Port* port, const uint8_t*, uint32_t, uint32_t*) {
  port->ErrorKind = 102;
  return false;
}
bool IppEndJob(Port*) { return true; }
