// The champions: the ten best times of solved timed games with their players' names, ranked
// fastest first, kept in the file toppop.res. The table knows nothing of windows: it answers
// whether a result enters, and the game acts on its windows.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "champions/format.h"
#include "champions/outcome.h"
#include "puzzle/result_table.h"

namespace fifteen {

class ChampionsStorage;

// What became of a result whose name was confirmed.
enum class Recorded : std::uint8_t {
  Entered,  // it is in the file at its rank
  // It was slower than a full table's tenth already in this game's own table: a later, slower
  // game's time was pending when the name was confirmed, and "Это конец" told the player so.
  TooSlow,
  PushedOut,  // another copy of the game saved ten faster times while the name was typed
};

// What came of recording a result: what became of it, once the call on the file was done.
struct [[nodiscard]] Recording {
  ChampionsOutcome outcome;
  Recorded recorded = Recorded::Entered;  // when the outcome is done

  // It was done, and became `what`.
  friend bool operator==(const Recording& r, Recorded what) {
    return !r.outcome.Failed() && r.recorded == what;
  }
};

class Champions : public ResultTable {
 public:
  // The table on the file `file` on disk (champions/file_champions.cpp).
  explicit Champions(std::filesystem::path file = "toppop.res");
  // A table on a store of the caller's making (a test's with its faults, the browser's).
  explicit Champions(std::unique_ptr<ChampionsStorage> store);
  ~Champions() override;
  Champions(const Champions&) = delete;
  Champions& operator=(const Champions&) = delete;

  // Entries 1 to ChampionCount are filled in rank order, the rest are empty. Names and times
  // are windows-1251 bytes, as in the file; ChampionTimes()[0] is the pending result.
  const std::array<std::string, 11>& ChampionNames() const { return names_; }
  const std::array<std::string, 11>& ChampionTimes() const { return times_; }
  std::uint8_t ChampionCount() const { return count_; }
  // The name typed for the pending result, waiting to be inserted (windows-1251).
  const std::string& NewChampionName() const { return newName_; }
  const std::filesystem::path& File() const;

  // Reads the table from the file by its rules (ChampionsReader); a missing file is created
  // empty, and nothing else is written. On a failure the table keeps the whole pairs read before
  // it, and no later save writes over the file until it can be read.
  ChampionsOutcome LoadChampions();

  // Reads the file again, as it is now (another copy of the game may have changed it), and
  // shows it with this game's results that are not in it yet: the table the next save would
  // write. On a failure the table stays as it was.
  ChampionsOutcome ReadChampions();

  std::string& PendingResult() override { return times_[0]; }

  // Judges the pending result by the file as it is now (ReadChampions). Fewer than ten entries:
  // it enters, however slow. With ten it must be strictly faster than the tenth. When the file
  // cannot be read (or the table is busy), the result is judged by the table as last read, and
  // TakeNotice tells why.
  bool CheckResult() override;

  // The name from the name-entry window: control characters (CR, LF, byte 26 and every other
  // byte below 32) become blanks, so that the saved file reads back as the same table; then it
  // is encoded in windows-1251 and kept up to kMaxChampionLineBytes.
  void SetNewChampionName(std::string_view utf8);

  // The name was confirmed: the result is inserted and saved (InsertChampion, SaveChampions).
  // Says whether it entered, was too slow for this game's own table, or was pushed out by ten
  // faster times that another copy of the game saved meanwhile. When the file cannot be written,
  // a result that entered stays in the table and goes into the file with the next save (at the
  // latest SaveBeforeEnd), and only then does the failure's message say so.
  Recording RecordChampion();

  // Puts the pending result and the new name at the first rank whose time is equal or slower,
  // so an equal time ranks above; a full table drops its tenth. Empties the pending result and
  // the name afterwards. A result slower than a full table's tenth does not enter. The result is
  // kept for the next save.
  void InsertChampion();

  // One transaction on the file: it is read again under its lock, the results of this game not
  // yet in it are inserted into what is on disk now, and the whole is written back. The table
  // then is what was written. On a failure nothing is written (the file could not be read or may
  // not be written), and the table stays as it was.
  ChampionsOutcome SaveChampions();

  // Empties the file the same way, and then the table (not the pending result or the new name);
  // this game's results not yet saved go with it, never to come back with a later save. On a
  // failure the file and the table stay as they were.
  ChampionsOutcome ClearChampions();

  // The results of this game that are in the table but not yet in the file, oldest first.
  const ChampionList& Unsaved() const { return unsaved_; }

  // The game is about to end: results not yet in the file are saved once more. Returns what the
  // player must be told before the game ends (UTF-8): which results could not be written to
  // which file (its full path), and why; empty when they were saved. Without such results it
  // does nothing at all.
  std::string SaveBeforeEnd();

  // What the player should be told about the file although no command failed (UTF-8): what the
  // store has to say, and a read that failed while a result was judged. Once, then empty; empty
  // while a call on the file is under way, and told after it.
  std::string TakeNotice();

  // A call on the file is under way. The game must not touch the table until it ends (a call
  // made meanwhile does nothing and fails as ChampionsOutcome::GameFault): the file's lock may
  // keep it waiting for seconds, while the windows go on painting and the clock goes on ticking.
  bool Busy() const { return busy_; }

 private:
  class Call;
  void Show(const ChampionList& entries);
  // The table from the file's entries with this game's unsaved results put in.
  void ShowWithUnsaved(ChampionList onDisk);

  std::unique_ptr<ChampionsStorage> store_;
  std::array<std::string, 11> names_;  // index 1 to 10; 0 unused
  std::array<std::string, 11> times_;  // 0 the pending result, 1 to 10
  std::uint8_t count_ = 0;
  std::string newName_;
  ChampionList unsaved_;  // results of this game that are in the table but not yet in the file
  bool entered_ = false;  // the last of them is in what the last save wrote
  bool busy_ = false;
  std::string notice_;  // a failed read while judging, not yet told
};

// Inserts `entry` by the table's rule (the first rank whose time is equal or slower; a full
// table drops its tenth). False when it is slower than a full table's tenth and stays out.
bool InsertByRank(ChampionList& table, ChampionEntry entry);

}  // namespace fifteen
