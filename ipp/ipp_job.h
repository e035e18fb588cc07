// The IPP port's job flow: the send operation the pipeline calls with each
// piece, the end of the job, the printer checks around them and the poll
// thread that follows a printer stopped with an error.
#pragma once
#include <stdint.h>
#include "monitor/error_kinds.h"
#include "monitor/port.h"

// The attributes a printer check asks for (EncodeGetPrinterAttributes).
enum PrinterAttributeSet {
  ASK_MAKE_AND_MODEL = 0,
  ASK_STATE_AND_ACCEPTING = 1,  // before a job
  ASK_STATE = 2,
};

// One Get-Printer-Attributes exchange on the status connection; true only
// for a printer that answered, accepts jobs and is idle (or did not say).
bool QueryPrinter(Port* port, int attributeSet);
// QueryPrinter with the job's reaction to the printer's state: a busy or
// stopped printer still gets the job, one that accepts none is waited for.
bool VerifyPrinterState(Port* port, int attributeSet);
// The printer check before a job's request: the printer's state goes to
// the spooler, and a printer stopped with an error gets its poll thread.
bool CheckPrinterForJob(Port* port);
// Opens the job's Print-Job request, unless it is open already.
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
bool StartPollThread(Port* port);
bool StopPollThread(Port* port);
