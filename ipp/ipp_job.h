// The IPP port's job flow: the send operation the pipeline calls with each
// piece, the end of the job, the printer checks around them and the poll
// thread that follows a printer stopped with an error.
#pragma once
#include <stdint.h>
#include "monitor/port.h"

// Sends one frame of a request body, asking the user through the retry
// prompt when it fails; every byte that went out is added to counter.
bool IppSendWithRetry(Port* port, SOCKET s, const uint8_t* data, uint32_t length,
                      uint32_t* counter, bool checkCancel);
// One Get-Printer-Attributes exchange on the status connection; true only
// for a printer that answered, accepts jobs and is idle (or did not say).
bool QueryPrinter(Port* port, int query);
// QueryPrinter with the job's reaction to the printer's state: a busy or
// stopped printer still gets the job, one that accepts none is waited for.
bool VerifyPrinterState(Port* port, int query);
bool IppStartJob(Port* port);
bool IppWriteOnce(Port* port, const uint8_t* data, uint32_t length);
void IppWriteSucceeded(Port* port);
bool CancelIppJob(Port* port);
// on: the spooler job shows an error and the port is in error; off: back
// to printing.
void MarkJobError(Port* port, bool on);
// The printer answered the job with server-error-busy or
// server-error-service-unavailable: it takes the job again a moment later.
bool IppPrinterWasBusy(const Port* port);
// The printer answered the job with HTTP 401, client-error-not-authenticated
// or client-error-not-authorized.
bool IppPrinterWantsCredentials(const Port* port);
// A retry needs a new request in the middle of the job: IppWrite has reset
// the broken one, and the job must go again whole from its first byte.
bool IppJobNeedsResend(const Port* port);
const uint32_t kIppResendWhole = 107;
const uint32_t kIppServerBusy = 0x0507;
const uint32_t kIppServiceUnavailable = 0x0503;
bool StartPollThread(Port* port);
bool StopPollThread(Port* port);
