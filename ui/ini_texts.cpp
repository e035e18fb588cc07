#include "ui/ini_texts.h"

#include "monitor/bounded_text.h"
#include "monitor/monitor_names.h"

const char kDialogIni[] = "XALDLG.INI";
const char kMessageIni[] = "XALMES.INI";

void GetIniFilePath(const char* fileName, char* path) {
  char dir[MAX_PATH] = "";
  ReadInstallPath(dir, sizeof dir);
  size_t n = FieldLength(dir, sizeof dir);
  FormatText(path, MAX_PATH, "%s%s%s", dir, (n && dir[n - 1] != '\\') ? "\\" : "", fileName);
}

void GetIniText(const char* fileName, const char* section, const char* key, DWORD_PTR,
                char* text) {
  char path[MAX_PATH];
  GetIniFilePath(fileName, path);
  GetPrivateProfileStringA(section, key, "", text, kIniTextCap, path);
}

int ShowIniMessage(HWND, const char*, const char*, const char*, const char*, UINT, DWORD_PTR) {
  return IDCANCEL;
}
