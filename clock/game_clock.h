// The game clock of a timed game: the elapsed time, the limit counter ProgressBar1 and the
// settings of Timer2, whose ticks drive it. The clock counts and knows its limit; the game
// decides what a tick means for the board and tells the window.
#pragma once

#include <cstdint>
#include <string>

namespace fifteen {

// Timer2's period: one tick counts as one second of game time.
inline constexpr int kTickInterval = 955;

// The limit counter of a timed game. The logic owns it; the window only draws it.
struct ProgressBar {
  int Min = 0;
  int Max = 100;
  int Step = 1;
  int Position = 0;
  bool Enabled = false;

  // Moves the position up by one step; a position that would pass the maximum starts over at
  // the minimum (which only a limit of 0 ever reaches).
  void StepIt() {
    Position += Step;
    if (Position > Max) {
      Position = Min;
    }
  }
};

// The game timer Timer2. The logic owns its settings; the window runs a real timer from them
// and calls Game::Timer2Timer on every tick.
struct Timer {
  int Interval = 1000;  // milliseconds
  bool Enabled = false;
};

struct GameClock {
  std::uint8_t Minutes = 0;  // elapsed time of the current timed game
  std::uint8_t Seconds = 0;  // 0 to 59
  ProgressBar ProgressBar1;  // the limit counter: its position is the number of ticks
  Timer Timer2;

  // Sets up a timed game of `limitSeconds`: the counter empty and enabled, the timer at its
  // period. The timer is not started here.
  void SetLimit(int limitSeconds);
  // Back to no time at all, for a new game; the counter is left as it is.
  void ResetTime();
  // One tick: the counter steps on, and one second is added to the time, 60 making a minute.
  void CountSecond() {
    ProgressBar1.StepIt();
    if (++Seconds == 60) {
      Seconds = 0;
      ++Minutes;
    }
  }
  // The limit is reached on the tick whose count equals it.
  bool LimitReached() const { return ProgressBar1.Position == ProgressBar1.Max; }
  // The time in words, as the clock line shows it ("2 минуты 5 секунд"; " 5 секунд" under a
  // minute).
  std::string Words() const;
  // The time in clock form ("02:05") into `target`, whatever it held.
  void WriteClockForm(std::string& target) const;
};

}  // namespace fifteen
