// The three IPP operations of a port, built and sent on an open connection;
// the caller reads the response.
#pragma once
#include "monitor/port.h"

// query: see EncodeGetPrinterAttributes. On the status connection.
bool SendGetPrinterAttributes(Port* port, int query);
// The Print-Job request on the job connection; the document follows.
bool SendPrintJob(Port* port);
// Cancels the printer's job of the settings' job id, on the status connection.
bool SendCancelJob(Port* port);
