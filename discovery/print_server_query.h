// Asks a print server a text command ("GET PORT_NAME") over UDP and fetches
// its answer segment by segment. Synchronous: up to 5 tries of 1 s for
// every segment.
#pragma once
#include <stdint.h>

// serverAddress: IPv4 in network byte order (as inet_addr gives it);
// udpPort in host order. The number of answer bytes received, or -1 when
// no socket could be made, a segment got no valid answer in 5 tries, or the
// answer does not fit `capacity` bytes.
int QueryPrintServer(uint32_t serverAddress, const char* command, char* answer, int capacity,
                     uint16_t udpPort);
