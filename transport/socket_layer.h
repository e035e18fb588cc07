// TCP connections of the network transports, with the port's time-outs and
// the job's cancel test. Errors land in the port's ErrorKind.
#pragma once
#include <stdint.h>
#include "monitor/error_kinds.h"
#include "monitor/port.h"

// Tries at a connection that is refused at once (a printer still busy
// with another connection), for the transports that connect with retries.
const int kConnectAttempts = 10;

const uint32_t kNoTimeout = 0xFFFFFFFF;
// Every wait on a socket re-tests its cancel test this often: a deleted job
// or a stopped printer poll leaves a wait of minutes within a second. A
// memory read and one select per slice cost nothing next to the wait.
const uint32_t kSelectSliceMs = 1000;
const uint32_t kSendPiece = 16384;

// A dotted address, or else the first address a host name lookup gives.
bool ResolveHost(const char* name, in_addr* address);
// A local port another socket holds shows as WSAEADDRINUSE at bind; a
// reused port still in TIME_WAIT can fail the connect with
// WSAEADDRNOTAVAIL instead. Both mean: try again or try the next port.
bool IsPortInUse(int error);

// A TCP socket for a connection; without one the port's ErrorKind is
// kNoSocket, which the failure's one message explains.
SOCKET OpenTcpSocket(Port* port);
bool ConnectSocket(SOCKET s, const sockaddr_in* local, const sockaddr_in* remote);
bool CloseSocket(Port* port, SOCKET* slot, bool abortive);
bool WaitWritable(SOCKET s, uint32_t ms);
bool WaitReadable(SOCKET s, uint32_t ms);
bool SendWithTimeout(Port* port, SOCKET s, const uint8_t* buffer, uint32_t length,
                     uint32_t* counter, bool checkCancel);
uint32_t RecvWithTimeout(Port* port, SOCKET s, uint8_t* buffer, uint32_t capacity,
                         bool checkCancel);
bool SendBuffer(Port* port, SOCKET s, const uint8_t* buffer, uint32_t length,
                uint32_t* counter, bool checkCancel);
