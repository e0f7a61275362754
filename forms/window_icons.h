// The windows' icons. The main and the settings window have their own small pixel pictures; the
// other windows show the application's icon, the same picture as the desktop launcher's.
#pragma once

#include <QIcon>

namespace fifteen {

// A 32 × 32 pixel picture (XPM) with a 64 × 64 copy for screens at twice the scale, each pixel
// doubled, so that the picture stays crisp instead of being smoothed by the window system.
QIcon PixelArtIcon(const char* const* xpm);

// The application's icon: the launcher's wooden board, at 48 × 48 and 256 × 256 pixels.
QIcon ApplicationIcon();

}  // namespace fifteen
