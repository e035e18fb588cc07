// What the LPR and Raw pages ask of the printer search: a device the user
// picks from the network, and the port names a print server reports.
#pragma once
#include <stdint.h>

#include "monitor/win.h"

// The part of a search result the wizard pages use.
struct PrinterChoice {
  char ipAddress[16];  // "%d.%d.%d.%d"
  uint16_t port;       // the UDP port the device answered from
};

// Runs the printer search owned by `owner`; true when the user picked a
// device, which is then in *choice.
bool ChoosePrinterOnNetwork(HWND owner, PrinterChoice* choice);
// Asks the print server at address (network order; INADDR_NONE broadcasts)
// on UDP port `port` for the answer to command; the number of answer bytes,
// or -1.
int AskPrintServer(uint32_t address, const char* command, char* answer, int capacity,
                   uint16_t port);
