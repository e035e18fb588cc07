// What a transport's failure turns into: a silent retry, the retry prompt,
// a message, or the password dialog.
#pragma once
#include "monitor/port.h"

// True: try again; false: give up.
bool TransmissionErrorPrompt(Port* port);
// Withdraws a retry prompt that is still open. False when its thread did
// not end within 10 s: the prompt is then detached from the job and its
// thread stays the port's until it ends.
bool ClosePromptIfOpen(Port* port);
bool PrinterIsBack(Port* port);
