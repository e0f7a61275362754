// Where a solved timed game hands its time: the champions table judges it.
#pragma once

#include <string>

#include "puzzle/game_window.h"

namespace fifteen {

class ResultTable {
 public:
  virtual ~ResultTable() = default;

  // The pending result (ChampionTimes[0]): the clock writes the time of a solved game here in
  // clock form, just before it calls CheckResult.
  virtual std::string& PendingResult() = 0;

  // Judges the pending result: one that enters the table enables and clicks Button17, one that
  // is too slow shows Form5.
  virtual void CheckResult(GameWindow& window) = 0;
};

}  // namespace fifteen
