// Stands in for the mail sender program in tests. The test copies it as
// "Posteron.exe" into the install directory and puts "Posteron.ini" beside
// it:
//   [Posteron]
//   Record=<folder>   where to leave cmdline.txt, spool.ZOR and job.bin
//   Exit=<code>       the exit code to report
//   DelayMs=<ms>      how long to run first (crosses the monitor's polling)
// Copies that cannot be made are simply missing from the folder, which is
// how a test sees that a file was still held open.
#include <windows.h>
#include <string.h>

#include <stdio.h>

namespace {

void SettingsPath(char* path, DWORD cap) {
  DWORD n = GetModuleFileNameA(nullptr, path, cap - 16);
  path[n] = '\0';
  char* dot = strrchr(path, '.');
  if (dot) *dot = '\0';
  strcat(path, ".ini");
}

void WriteText(const char* path, const char* text) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(file);
}

// The spool file path: between "/A" and the last " /P" (the monitor name follows).
bool SpoolPathOf(const char* commandLine, char* out, size_t cap) {
  const char* start = strstr(commandLine, " /A");
  if (!start) return false;
  start += 3;
  const char* end = nullptr;
  for (const char* p = strstr(start, " /P"); p; p = strstr(p + 1, " /P")) end = p;
  if (!end || static_cast<size_t>(end - start) >= cap) return false;
  memcpy(out, start, end - start);
  out[end - start] = '\0';
  return true;
}

}  // namespace

int main() {
  char settings[MAX_PATH + 16];
  SettingsPath(settings, sizeof settings);
  char record[MAX_PATH];
  GetPrivateProfileStringA("Posteron", "Record", "", record, sizeof record, settings);
  UINT exitCode = GetPrivateProfileIntA("Posteron", "Exit", 0, settings);
  UINT delay = GetPrivateProfileIntA("Posteron", "DelayMs", 0, settings);

  const char* commandLine = GetCommandLineA();
  if (record[0]) {
    char path[2 * MAX_PATH];
    snprintf(path, sizeof path, "%s\\cmdline.txt", record);
    WriteText(path, commandLine);
    char spool[MAX_PATH];
    if (SpoolPathOf(commandLine, spool, sizeof spool)) {
      snprintf(path, sizeof path, "%s\\spool.ZOR", record);
      CopyFileA(spool, path, FALSE);
      size_t n = strlen(spool);
      if (n > 4) {
        char jobFile[MAX_PATH];
        snprintf(jobFile, sizeof jobFile, "%.*s.bin", static_cast<int>(n - 4), spool);
        snprintf(path, sizeof path, "%s\\job.bin", record);
        CopyFileA(jobFile, path, FALSE);
      }
    }
  }
  if (delay) Sleep(delay);
  return static_cast<int>(exitCode);
}
