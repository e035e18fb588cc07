// A decoded IPP response applied to the port and its IPP settings.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

const uint32_t kMakeAndModelSize = 1024;  // the connection test's response text

// Sets ErrorKind, the printer status, the state flags, the job id and (when
// the settings name a buffer of kMakeAndModelSize bytes) the make and model.
void DecodeIppResponse(Port* port, const uint8_t* message, uint32_t length,
                       uint32_t* acceptingJobs);
