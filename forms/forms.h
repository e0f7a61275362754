// How the six windows reach one another: by their names, through whoever holds them. No window
// reaches another in any other way; what it works on (the game, the champions table, the
// champions window it refreshes) it is given when it is built.
#pragma once

#include <functional>

#include "champions/outcome.h"
#include "puzzle/game_window.h"

class QObject;
class QWidget;

namespace fifteen {

class Champions;

// The windows a window opens or hides, by name. The game's own (start_up.h) builds a hidden
// window the first time it is asked for it; nullptr is a window that does not exist.
class FormFinder {
 public:
  virtual QWidget* Find(FormId id) = 0;

 protected:
  ~FormFinder() = default;
};

// A failure of a call on the champions file: shows what the player is told of it (the file's
// message, or for a slip of the game's own that the command was not carried out) in an error
// message box over `parent`; the interrupted command is abandoned and the game goes on.
void ShowFileError(QWidget* parent, const ChampionsOutcome& failure);

// What the table has to tell about its file although nothing failed, in the same box; nothing
// when there is nothing new, or while a call on the file is under way (it is told afterwards).
void ShowFileNotice(QWidget* parent, Champions& table);

// Runs `then` now when no call on the champions file is under way, or else as soon as it has
// ended; never after `context` is gone. Every command that needs the table while a call may be
// waiting goes through here, however it came (a click, a key, a screen reader's action, a
// tick, the desktop closing the window), so that the windows' thread never touches the table
// while a call on its file runs.
void WhenTableFree(QObject* context, const Champions& table, std::function<void()> then);

// A call on a champions file has ended (ChampionsThread): the commands held for its table run
// at the next turn of the event loop, once the call's caller has returned.
void TellTableWaiters();

}  // namespace fifteen
