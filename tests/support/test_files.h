// Files that tests and their peers look at: whether one is there, and its
// whole content.
#pragma once
#include <string>

bool FileExists(const std::string& windowsPath);
// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& windowsPath);
