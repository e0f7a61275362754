// How the six windows reach one another: by their names, through whoever holds them. No window
// reaches another in any other way; what it works on (the game, the champions table, the
// champions window it refreshes) it is given when it is built.
#pragma once

#include <exception>

#include "puzzle/game_window.h"

class QWidget;

namespace fifteen {

// The windows a window opens or hides, by name. The game's own (start_up.h) builds a hidden
// window the first time it is asked for it; nullptr is a window that does not exist.
class FormFinder {
 public:
  virtual QWidget* Find(FormId id) = 0;

 protected:
  ~FormFinder() = default;
};

// A failure of the champions file: shows its message in an error message box over `parent`; the
// interrupted command is abandoned and the game goes on.
void ShowFileError(QWidget* parent, const std::exception& error);

}  // namespace fifteen
