// The IPP job flow's steps that the HTTP transport calls back into.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

// Sends one frame of a request body; every byte that went out is added to
// counter.
bool IppSendWithRetry(Port* port, SOCKET s, const uint8_t* data, uint32_t length,
                      uint32_t* counter, bool checkCancel);
