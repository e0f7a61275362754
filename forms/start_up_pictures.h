// Pictures the game does not decode before its main window has been painted, so that the
// player sees the board sooner: decoding the first one loads every image-format plugin. The
// application's icon is set when the first window that shows it opens (the main window and the
// settings window have icons of their own); the menu bar's overflow arrow, hidden as long as the
// menus fit, is given after the first paint.
#pragma once

class QMenuBar;

namespace fifteen {

// Once the QApplication exists and before the first window is built: the application's style
// then hands out no arrow for a menu bar's overflow button, and the application's icon waits for
// the first window without an icon of its own. Called again, it only arms the icon again if the
// application has none.
void DeferStartUpPictures();

// The application's icon now, if it has none yet: for a window about to take it as its own.
void SetApplicationIcon();

// After the main window's first paint: its menu bar's overflow button gets the arrow the toolkit
// would have given it, and the style gives it to any later menu bar.
void SetStartUpPictures(QMenuBar& menuBar);

}  // namespace fifteen
