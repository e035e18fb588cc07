#include "monitor/error_prompt.h"

bool TransmissionErrorPrompt(Port*) { return false; }
void ClosePromptIfOpen(Port*) {}
bool PrinterIsBack(Port*) { return true; }
