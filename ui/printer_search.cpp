// The search itself (dialog and protocol) lives in discovery/; until this
// build has it, the wizard pages find no device and no answer, and keep to
// what the user types and the default queue names.
#include "ui/printer_search.h"

bool ChoosePrinterOnNetwork(HWND, PrinterChoice*) { return false; }

int AskPrintServer(uint32_t, const char*, char*, int, uint16_t) { return -1; }
