// The spooler job and printer status as the running job sees it.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

// The spooler's record of the port's job at level 1 or 2, read under the
// monitor lock with a size query first; each call is tried up to `tries`
// times while the spooler fails with anything but ERROR_INSUFFICIENT_BUFFER.
// Null without a printer or record; the caller frees it.
BYTE* ReadJobRecord(Port* port, DWORD level, int tries);
bool UpdateJobStatus(Port* port, uint32_t set, uint32_t clear, uint32_t* status);
bool JobIsDeleting(const Port* port);  // cached by the job-status thread
bool JobIsDeletingNow(Port* port);     // read afresh
bool SetPrinterStatus(Port* port);
bool WaitWhilePaused(Port* port, uint32_t status);
// Asks the spooler to cancel the port's job.
bool CancelSpoolerJob(Port* port);

void StartStatusThread(Port* port);
// Stops the job's status watch and waits up to 10 s for its thread. False
// when the thread has not ended by then: it stays the port's (a late
// thread) and keeps the port in use until it ends.
bool StopStatusThread(Port* port);
