// Screenshots of real dialogs for the documentation (script/screens).
//
// A test executable adds shots as cases of a suite whose name begins with
// DISABLED_Screens, so ordinary runs skip them; script/screens runs every
// test executable with those cases enabled, once with the shipped INI files
// and once without (ZOR_SCREENS_LANG "en" / "ja"), and turns the BMP files
// written into ZOR_SCREENS_DIR into docs/screens/NAME-en.png / NAME-ja.png.
#pragma once
#include <string>

#include "monitor/win.h"

namespace screenshot {

// True when this run shoots the dialogs without INI files (the templates'
// Japanese texts).
bool WithoutIni();
// Deletes the shipped INI files from a monitor's folder when WithoutIni().
void PrepareIniFolder(const std::string& folder);
// Waits for the window to paint, then writes the pixels of its rectangle to
// ZOR_SCREENS_DIR\NAME.bmp. False when ZOR_SCREENS_DIR is not set or the
// file could not be written.
bool Shoot(HWND window, const std::string& name);

}  // namespace screenshot
