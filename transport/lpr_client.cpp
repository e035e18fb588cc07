#include "transport/transports.h"

// Delivery over LPR arrives with the LPR client.
bool LprWrite(Port* port, const uint8_t*, uint32_t, uint32_t*) { port->ErrorKind = 202; return false; }
bool LprFinishPending(Port*) { return false; }
