// Starting a Linux program from a test running under Wine: its executable
// is reached through drive Z:, and its handle tells nothing about it, so
// such peers report through files.
#pragma once
#include <string>

bool PathExists(const std::string& windowsPath);
// Starts the program (a Windows path such as "Z:\\bin\\sh") with this
// command line; false when it cannot be started.
bool StartUnixProgram(const char* program, std::string commandLine);
