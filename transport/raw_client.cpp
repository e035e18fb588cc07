#include "transport/transports.h"

bool RawWrite(Port* port, const uint8_t*, uint32_t, uint32_t*) { port->ErrorKind = 300; return false; }
