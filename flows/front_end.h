// The one way the windows' behaviour reaches a front end: what the main window's interface
// (puzzle/game_window.h) offers, and the operations on the five small windows, the message
// boxes, the help and the champions store. The Qt windows implement it, the web page implements
// it, and the logic tests implement it with a recorder; none of them decides a rule.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "puzzle/game_window.h"

namespace fifteen {

// The controls of the small windows that the behaviour writes, by window and design name.
enum class ControlId : std::uint8_t {
  Form4ComboBox1,     // the list of time limits
  Form5RadioButton1,  // "Посмотреть список чемпионов"
  Form6Edit1,         // the name field
  Form6Button1,       // "Запомнить"
};

// A message box: what it says (UTF-8), under which title, over which window.
struct MessageBox {
  enum class Kind : std::uint8_t { Error, Information } kind = Kind::Error;
  std::string_view title;
  std::string_view text;
  FormId over = FormId::Form1;
  // Told once the window `over`, which is opening, has opened, not from within its opening.
  bool afterOpening = false;
};

// What a call on the champions store is, so that the front end knows how to run it.
enum class StoreCall : std::uint8_t {
  FirstRead,  // the load at start-up: it may be begun ahead, the window not waiting for it
  Read,       // reads the file only
  Change,     // writes the file: one transaction on it
};

class FrontEnd : public GameWindow {
 public:
  // Brings a window forward as the game's own buttons do ("Закрыть", "ОК", "Запомнить"): a
  // hidden one opens, a minimised one is restored, and it becomes the active window.
  virtual void RaiseForm(FormId form) = 0;
  // Whether a window is open (shown, if perhaps covered or minimised).
  virtual bool FormOpen(FormId form) = 0;
  // Lets the player use a whole window, or not.
  virtual void SetFormEnabled(FormId form, bool enabled) = 0;

  virtual void SetControlVisible(ControlId control, bool visible) = 0;
  virtual void SetControlEnabled(ControlId control, bool enabled) = 0;
  // `text` is UTF-8.
  virtual void SetControlText(ControlId control, std::string_view text) = 0;
  // Checks a radio button; its partner in the window is unchecked.
  virtual void CheckControl(ControlId control) = 0;
  // Chooses entry `index` of a list, its text in the field.
  virtual void SelectEntry(ControlId control, int index) = 0;
  // A cell of the champions window's grid StringGrid1: row 0 the heading, 1 to 10 the places;
  // columns 0 to 2. `text` is UTF-8.
  virtual void SetGridCell(int row, int column, std::string_view text) = 0;

  virtual void ShowMessage(const MessageBox& box) = 0;

  // Opens help file `file` (a bare name, help_1.hlp to help_4.hlp) at its contents page (topic
  // 0) or at topic `topic`, however the front end shows help.
  virtual void OpenHelp(std::string_view file, int topic) = 0;

  // Runs `call`, which uses the champions table, once no other call on its file is under way:
  // at once when none is, or else as soon as it has ended, never inside another call. A front
  // end may run a Change inside a lock of its own, and a FirstRead begun ahead.
  virtual void RunStoreCall(StoreCall kind, std::function<void()> call) = 0;

  // The game ends: the front end closes its windows and ends as its platform ends a program. A
  // box shown just before stays until the player has read it.
  virtual void EndApplication() = 0;
};

}  // namespace fifteen
