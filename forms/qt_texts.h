// The toolkit's own texts (the buttons of message boxes, the edit menu of text fields) in
// Russian, like every other text of the game.
#pragma once

namespace fifteen {

// Call once, after the QApplication exists and before the first window is created. Returns
// false when the translation is not installed (the toolkit's texts then stay English).
bool InstallRussianQtTexts();

}  // namespace fifteen
