// The send operations of the port kinds (see SendFn).
#pragma once
#include "monitor/port.h"

bool LprWrite(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* taken);
bool LprFinishPending(Port* port);
bool RawWrite(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* taken);
bool MailSend(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* taken);
bool IppWrite(Port* port, const uint8_t* buffer, uint32_t length, uint32_t* taken);
bool IppEndJob(Port* port);
