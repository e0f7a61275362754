// The champions: the ten best times of solved timed games with their players' names, ranked
// fastest first, and their file toppop.res (windows-1251, a name line and a time line per entry,
// every line ending in CR LF; an empty table is an empty file).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "puzzle/game_window.h"
#include "puzzle/result_table.h"

namespace fifteen {

// The most bytes the table keeps of one name or time. A longer line in the file (which only a
// hand-made file has) is cut to this length, and the rest of it is skipped unread into memory,
// so a file of any size costs the table at most 20 such lines.
inline constexpr std::size_t kMaxChampionLineBytes = 4096;

// The table has room for ten champions.
inline constexpr std::uint8_t kMaxChampions = 10;

// Any failure of the champions file; what() is Russian UTF-8 and names the file, what failed
// (open, create, read, write, close, replace) and the cause.
class ChampionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system calls every access to the file goes through. The defaults are the real ones; tests
// replace one of them to make a disk fill up or a close fail at a chosen moment.
struct ChampionsFileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, std::size_t size)> write;
  std::function<int(int fd, struct stat* info)> fstat;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;

  static ChampionsFileCalls System();
};

class Champions : public ResultTable {
 public:
  explicit Champions(std::filesystem::path file = "toppop.res");
  Champions(std::filesystem::path file, ChampionsFileCalls calls);

  // Entries 1 to ChampionCount are filled in rank order, the rest are empty. Names and times
  // are windows-1251 bytes, as in the file; ChampionTimes()[0] is the pending result.
  const std::array<std::string, 11>& ChampionNames() const { return names_; }
  const std::array<std::string, 11>& ChampionTimes() const { return times_; }
  std::uint8_t ChampionCount() const { return count_; }
  // The name typed for the pending result, waiting to be inserted (windows-1251).
  const std::string& NewChampionName() const { return newName_; }
  const std::filesystem::path& File() const { return file_; }

  // Reads the table from the file in one pass: a line ends at CR (an LF right after it is
  // skipped, a lone LF is text), byte 26 or the physical end ends the file, and the end is
  // looked for only before a name line, so a last name without a time gets an empty time.
  // Pairs are taken as they stand; the first ten are kept and the rest is not read. A missing
  // file is created empty; loading writes nothing else. Only a regular file is read: a named
  // pipe, a device or a directory is reported (without waiting on it) and left alone, and the
  // table stays empty. Throws ChampionsError; the table then keeps the whole pairs read before
  // the failure.
  void LoadChampions();

  std::string& PendingResult() override { return times_[0]; }

  // Fewer than ten entries: the pending result enters, however slow. With ten it must be
  // strictly faster than the tenth. One that enters enables and clicks Button17 (the name
  // entry opens); one that does not shows Form5.
  void CheckResult(GameWindow& window) override;

  // The name from the name-entry window: control characters (CR, LF, byte 26 and every other
  // byte below 32) become blanks, so that the saved file reads back as the same table; then it
  // is encoded in windows-1251 and cut to kMaxChampionLineBytes.
  void SetNewChampionName(std::string_view utf8);

  // The name was confirmed: Button17 is disabled, the result inserted and the file rewritten.
  // Throws ChampionsError when the file cannot be written; the table stays updated.
  void RecordChampion(GameWindow& window);

  // Puts the pending result and the new name at the first rank whose time is equal or slower,
  // so an equal time ranks above; a full table drops its tenth. Empties the pending result and
  // the name afterwards. A result slower than a full table's tenth does not enter.
  void InsertChampion();

  // Rewrites the file with the whole table. The new content goes to a temporary file in the
  // same directory, is flushed to disk and then renamed over the file, so a failure leaves the
  // old file byte for byte as it was and removes the temporary file. A symbolic link is kept:
  // the file it points to is replaced. Something other than a regular file under the name (a
  // pipe, a device, a directory) is not replaced but reported.
  // When the directory refuses the temporary file or the rename (a directory of another user,
  // or a sticky one) but the file itself may be written, the file is rewritten in place
  // instead: its old bytes are kept in memory and put back if the rewrite fails, and the error
  // says whether that succeeded. An old file larger than the game ever writes is not rewritten
  // that way, as it could not be put back. Throws ChampionsError.
  void SaveChampions();

  // Empties the table (not the pending result or the new name), then replaces the file by an
  // empty one the same way as SaveChampions. Throws ChampionsError; the table stays empty.
  void ClearChampions();

 private:
  void WriteFileAtomically(std::string_view content);
  void RewriteInPlace(const std::filesystem::path& target, std::string_view content,
                      const std::string& refusal);

  std::filesystem::path file_;
  ChampionsFileCalls calls_;
  std::array<std::string, 11> names_;  // index 1 to 10; 0 unused
  std::array<std::string, 11> times_;  // 0 the pending result, 1 to 10
  std::uint8_t count_ = 0;
  std::string newName_;
};

}  // namespace fifteen
