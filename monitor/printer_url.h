// Splitting an IPP printer URL, and the number parser HTTP framing uses.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct IppSettings;

// Fills Host, PortNum and Path of the settings from their URL.
bool ParsePrinterUrl(IppSettings* ipp);
// Unsigned value of text in base; 0xFFFFFFFF for a bad character or base < 1.
uint32_t ParseNumber(const char* text, int base);
