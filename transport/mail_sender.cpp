#include "transport/transports.h"

bool MailSend(Port* port, const uint8_t*, uint32_t, uint32_t*) { port->ErrorKind = 25; return false; }
