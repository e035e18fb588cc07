// The message box of a failed start: Windows Sockets missing or of another
// version. Its texts are the Japanese master texts of the library, shown
// through the wide API so that they read right on any code page.
#pragma once

enum StartupFailure {
  STARTUP_NO_WINSOCK,        // string 508: check the TCP/IP setup
  STARTUP_WINSOCK_VERSION,   // string 509, with the product name
};

// The text the box shows (wide), into text of cap characters.
void StartupFailureText(StartupFailure failure, wchar_t* text, int cap);
// Shows it without owner, information icon, in the foreground.
void ShowStartupFailureMessage(StartupFailure failure);
