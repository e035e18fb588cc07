// The spooler job and printer status as the running job sees it.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

bool UpdateJobStatus(Port* port, uint32_t set, uint32_t clear, uint32_t* status);
bool JobIsDeleting(const Port* port);  // cached by the job-status thread
bool JobIsDeletingNow(Port* port);     // read afresh
bool SetPrinterStatus(Port* port);
bool WaitWhilePaused(Port* port, uint32_t status);
// Asks the spooler to cancel the port's job.
bool CancelSpoolerJob(Port* port);

void StartStatusThread(Port* port);
bool StopStatusThread(Port* port);
