// The one way the game logic reaches the windows: the operations it performs on the main window
// (and the few other windows it opens). The forms implement it; tests implement it with a recorder.
#pragma once

#include <cstdint>
#include <string_view>

#include "clock/game_clock.h"

namespace fifteen {

// The texts of the main window that the logic writes.
enum class LabelId : std::uint8_t {
  Label1,   // "Количество ходов :"
  Label2,   // the move counter
  Label3,   // "Количество фишек на своих местах :"
  Label4,   // the in-place counter
  Label5,   // the clock line in the time-control group
  Label99,  // the red message line
};

// The six windows, by their instance names.
enum class FormId : std::uint8_t { Form1, Form2, Form3, Form4, Form5, Form6 };

class GameWindow {
 public:
  virtual ~GameWindow() = default;

  // Tile button `number` (1 to 16) gets `caption` and is shown or hidden.
  virtual void ShowTileButton(int number, std::string_view caption, bool visible) = 0;
  // `text` is UTF-8.
  virtual void SetLabelText(LabelId label, std::string_view text) = 0;
  // Shows or hides the time-control group GroupBox1 with its clock line Label5 and the progress
  // bar ProgressBar1; the main window grows or shrinks with it.
  virtual void SetTimeControlVisible(bool visible) = 0;
  // The progress bar's settings changed; draw them.
  virtual void ProgressBarChanged(const ProgressBar& bar) = 0;
  // Timer2 was started or stopped. Starting it always begins a full new interval.
  virtual void TimerChanged(const Timer& timer) = 0;
  // Enables or disables the hidden trigger button Button17.
  virtual void SetButton17Enabled(bool enabled) = 0;
  // Performs a click on Button17 (its handler opens the name entry for a new champion).
  virtual void ClickButton17() = 0;
  // Hides a whole window, or opens a hidden one in front; a window already open is left as it
  // is (the game's own buttons bring theirs forward instead).
  virtual void SetFormVisible(FormId form, bool visible) = 0;
};

}  // namespace fifteen
