// The game clock: counting the ticks of a timed game against its limit.
#include "clock/game_clock.h"

#include "clock/time_text.h"

namespace fifteen {

void GameClock::SetLimit(int limitSeconds) {
  ProgressBar1 = {.Min = 0, .Max = limitSeconds, .Step = 1, .Position = 0, .Enabled = true};
  Timer2.Interval = kTickInterval;
}

void GameClock::ResetTime() {
  Minutes = 0;
  Seconds = 0;
}

std::string GameClock::Words() const {
  // FormatTime keeps what its target held when there are no minutes: it must start empty.
  std::string words;
  FormatTime(Minutes, Seconds, kWordsForm, words);
  return words;
}

void GameClock::WriteClockForm(std::string& target) const {
  FormatTime(Minutes, Seconds, kClockForm, target);
}

}  // namespace fifteen
