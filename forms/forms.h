// The six windows of the game. Each is created once at start-up, in the order Form1, Form4,
// Form2, Form6, Form5, Form3, and lives until the application ends; each module holds its single
// instance in a global of the window's name, through which the other windows reach it.
#pragma once

#include <array>
#include <exception>
#include <functional>

#include "puzzle/game_window.h"

class QWidget;

namespace fifteen {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

extern TForm1* Form1;  // main window, game_board
extern TForm2* Form2;  // champions, top
extern TForm3* Form3;  // clear confirmation, error
extern TForm4* Form4;  // settings, set_up
extern TForm5* Form5;  // result too slow, lose_dialog
extern TForm6* Form6;  // name entry, win_dialog

// Every window registers itself here as it is created, so that the logic's requests to show or
// hide a window by its FormId reach it; an unregistered window is simply not shown.
void RegisterForm(FormId id, QWidget* form);
// The window registered under `id`. The hidden windows may still be waiting to be built (see
// SetHiddenFormsMaker): asking for one of them builds them all first.
QWidget* FindForm(FormId id);

// Builds the five hidden windows, in their order, the first time one of them is asked for or
// MakeHiddenForms is called, whichever comes first; at most once.
void SetHiddenFormsMaker(std::function<void()> maker);
void MakeHiddenForms();

// A failure of the champions file: shows its message in an error message box over `parent`; the
// interrupted command is abandoned and the game goes on.
void ShowFileError(QWidget* parent, const std::exception& error);

}  // namespace fifteen
