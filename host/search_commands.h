// spoolhost's commands for finding printers: the search dialog, the same
// search without a window, and the print server command query. They run the
// monitor's own discovery code with the monitor DLL's templates, texts and
// broadcast list.
#pragma once
#include <string>
#include <vector>

// search [--list [--seconds N]]
int RunSearchCommand(const std::string& dll, const std::vector<std::string>& args);
// query-server HOST [--port N] [COMMAND]
int RunQueryServerCommand(const std::string& dll, const std::vector<std::string>& args);
