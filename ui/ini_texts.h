// Texts, messages, fonts and layouts looked up by key in the INI files
// beside the monitor ("XALDLG.INI" for dialogs, "XALMES.INI" for messages).
#pragma once
#include "monitor/win.h"

extern const char kDialogIni[];   // "XALDLG.INI"
extern const char kMessageIni[];  // "XALMES.INI"
const size_t kIniTextCap = 512;

struct DialogLayoutEntry {
  int id;
  const char* section;
  const char* key;
  int x, y, width, height;
};

enum LayoutMode { LAYOUT_SIZE = 0, LAYOUT_PLACE = 1 };

void GetIniFilePath(const char* fileName, char* path /* MAX_PATH */);
// text holds kIniTextCap bytes. argument: a string pointer or a number, 0 = none.
void GetIniText(const char* fileName, const char* section, const char* key,
                DWORD_PTR argument, char* text);
int ShowIniMessage(HWND owner, const char* fileName, const char* section,
                   const char* messageKey, const char* titleKey, UINT style,
                   DWORD_PTR argument);
void LocalizeDialog(HWND dialog, HFONT font, const DialogLayoutEntry* table, int rows,
                    int mode);
HFONT CreateIniFont(HWND dialog, const char* key, const char* iniPath);
int FitControlToText(HWND control, HFONT font, const char* text, int margin, int height);
