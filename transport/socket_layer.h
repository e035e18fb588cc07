// TCP connections of the network transports, with the port's time-outs and
// the job's cancel test. Errors land in the port's ErrorKind: 1 socket
// error, 2 time-out.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

const uint32_t kNoTimeout = 0xFFFFFFFF;
const uint32_t kSelectSliceMs = 15000;
// The most one send call is given. Under Wine every send costs two round
// trips to the wine server (about 0.2 ms here), whatever its size: 16 KiB
// sends cap a job near 60-75 MB/s, 256 KiB ones reach well past gigabit.
const uint32_t kSendPiece = 256 * 1024;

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
