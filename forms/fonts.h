// The fonts the windows ask for by their Windows names, mapped to fonts of this machine that
// have Cyrillic glyphs.
#pragma once

namespace fifteen {

// Call once, after the QApplication exists and before the first window is created.
void InstallFontSubstitutes();

}  // namespace fifteen
