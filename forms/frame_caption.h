// A frame with its caption in its top line, as the game's frames ("Настройки времени",
// "Что теперь делать?", "Контроль времени") show it.
#pragma once

class QGroupBox;

namespace fifteen {

// The frame's caption sits in its top line (the default style puts it above the line), so the
// controls below the caption lie inside the frame. `captionDrop` is how far the line lies below
// the top of the caption, half the caption's height. Drawn by the frame itself.
void PutCaptionInFrameLine(QGroupBox& frame, int captionDrop);

}  // namespace fifteen
