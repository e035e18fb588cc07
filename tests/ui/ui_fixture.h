// Shared by the ui tests: INI files in a directory of their own, named as
// the monitor's "InstallPath", and a recording stand-in for the spooler.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/monitor_names.h"
#include "monitor/spooler_calls.h"
#include "monitor/win.h"

namespace ui_test {

inline void SetInstallPath(const std::string& dir) {
  BuildMonitorNames();
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                 static_cast<DWORD>(dir.size() + 1));
  RegCloseKey(key);
}

inline void RemoveInstallPath() {
  BuildMonitorNames();
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MonitorKey(), 0, KEY_ALL_ACCESS, &key) == 0) {
    RegDeleteValueA(key, "InstallPath");
    RegCloseKey(key);
  }
}

// The directory the test program runs from (build/bin: the shipped INI
// files lie there).
inline std::string ProgramDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.rfind('\\'));
}

// A fresh directory with the INI files a test writes; InstallPath names it.
class IniDir {
 public:
  IniDir() {
    static int serial;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "zor_ui_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(++serial);
    CreateDirectoryA(dir_.c_str(), nullptr);
    SetInstallPath(dir_);
  }
  ~IniDir() {
    for (const std::string& f : files_) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  void Write(const char* name, const std::string& content) {
    std::string path = dir_ + "\\" + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    files_.push_back(path);
  }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// Spooler calls the prompts make, recorded.
struct SpoolerRecord {
  struct Call {
    DWORD jobId;
    DWORD command;
  };
  std::vector<Call> setJob;
  std::vector<DWORD> setPrinterStatus;
};

SpoolerRecord& Recorded();
// Hands the monitor the recording table and clears the record.
void UseRecordingSpooler();

}  // namespace ui_test
