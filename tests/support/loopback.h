// Loopback plumbing shared by the test peers.
#pragma once
#include <stdint.h>

#include "monitor/win.h"

// A loopback address of its own for each peer, so that peers of tests that
// run at the same time, and connections left in TIME_WAIT, never meet.
const char* UniqueLoopbackAddress();

// Whether s turns readable within ms; peers poll in short waits so their
// threads notice a stop request.
bool Readable(SOCKET s, long ms);

// A socket listening on address:port (port 0: one the system picks), or
// INVALID_SOCKET. A receiveBuffer above 0 sets SO_RCVBUF first; boundPort,
// when given, receives the port listened on.
SOCKET ListenOn(const char* address, uint16_t port, int receiveBuffer, uint16_t* boundPort);
