// The message InitializeMonitorEx shows when Windows Sockets won't start.
#pragma once
#include "monitor/win.h"

// Shows string resource 508 or 509 (509 is formatted with the product name).
void ShowStartupFailure(UINT stringId);
