// Where a solved timed game hands its time: the champions table judges it.
#pragma once

#include <string>

namespace fifteen {

class ResultTable {
 public:
  virtual ~ResultTable() = default;

  // The pending result (ChampionTimes[0]): the clock writes the time of a solved game here in
  // clock form, just before it calls CheckResult.
  virtual std::string& PendingResult() = 0;

  // Judges the pending result: true when it enters the table.
  virtual bool CheckResult() = 0;
};

}  // namespace fifteen
