// The fonts the windows ask for by their Windows names, mapped to fonts of this machine that
// have Cyrillic glyphs.
#pragma once

#include <QString>

namespace fifteen {

// Call once, after the QApplication exists and before the first window is created.
void InstallFontSubstitutes();

// The installed family that stands in for a Windows font name (the name itself when it has no
// stand-in). The windows ask for it directly: a name that no Linux system has first costs a
// fallback search through every installed font, a long one on a desktop of thousands.
QString InstalledFamily(const char* windowsName);

}  // namespace fifteen
