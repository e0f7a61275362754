// The champions table and its file: the reading rules byte by byte, judging and ranking a
// result, the file after recording and clearing, windows-1251, and every way a save can fail.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "champions/champions.h"
#include "champions/cp1251.h"
#include "champions/format.h"
#include "champions/store.h"
#include "fixtures/champions_files.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Ranks are numbered from 1, so index 0 is not read. Besides collecting the entries, this checks
// that the ranks above the count are empty up to the tenth, which catches remains of a longer
// table after a shorter load or a clear.
Pairs TableOf(const Champions& c) {
  Pairs pairs;
  for (std::size_t i = 1; i <= c.ChampionCount(); ++i) {
    pairs.emplace_back(c.ChampionNames()[i], c.ChampionTimes()[i]);
  }
  for (std::size_t i = c.ChampionCount() + 1u; i <= 10; ++i) {
    EXPECT_EQ(c.ChampionNames()[i], "") << "rank " << i << " above the count";
    EXPECT_EQ(c.ChampionTimes()[i], "") << "rank " << i << " above the count";
  }
  return pairs;
}

// Builds the expected bytes on its own, without FormatChampions, so that a mistake there cannot
// hide in both sides of a comparison. Names must already be in windows-1251. No pairs give an
// empty string, which is also the file of an empty table.
std::string FileOf(const Pairs& pairs) {
  std::string bytes;
  for (const auto& [name, time] : pairs) {
    bytes += name + "\r\n" + time + "\r\n";
  }
  return bytes;
}

// Pairs "N1" "00:01" ... in rank order.
Pairs Ranked(int count) {
  Pairs pairs;
  for (int i = 1; i <= count; ++i) {
    // The zero keeps seconds at two digits, so that text order is time order: 9 gives "00:09" and
    // 10 gives "00:10". Without it "00:9" would sort after "00:10".
    pairs.emplace_back("N" + std::to_string(i),
                       "00:" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  return pairs;
}

// `piece` may be a character of several bytes; it is repeated whole, so two-byte "Я" taken 5 times
// gives 10 bytes.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

// A store of the test's own, with some system calls replaced.
std::unique_ptr<ChampionsStore> Store(const fs::path& file, ChampionsFileCalls calls = {}) {
  return std::make_unique<ChampionsStore>(file, std::move(calls));
}

// Turns the reader's entries into the pairs that the expected tables are written in, keeping their
// order.
Pairs PairsOf(const ChampionList& entries) {
  Pairs pairs;
  for (const ChampionEntry& e : entries) {
    pairs.emplace_back(e.name, e.time);
  }
  return pairs;
}

// The reader handed the file in pieces of `piece` bytes.
Pairs ReadInPieces(std::string_view bytes, std::size_t piece) {
  ChampionsReader reader;
  // Feeding stops as soon as the reader wants no more, as a caller reading a file would do.
  // substr() cuts the last piece short, and with no bytes at all the loop does not run.
  for (std::size_t at = 0; at < bytes.size() && reader.Feed(bytes.substr(at, piece)); at += piece) {
  }
  // Needed for a file that stops in the middle of a line: only here does the reader learn that no
  // line end will come, so "Bob\r\n03:10" still yields its time.
  reader.Finish();
  return PairsOf(reader.Entries());
}

// The cases fix these rules: CR ends a line and one LF right after it is skipped, a lone LF is
// text, byte 26 ends the file, and at most ten pairs are taken. A name whose time is missing gets
// an empty time. Nothing is sorted or checked.
TEST(ChampionsReader, ReadsEveryKindOfFileByTheReadingRules) {
  const std::string ten = FileOf(Ranked(10));
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because one case holds a NUL, which would cut a C
    // string short.
    std::string bytes;
    Pairs table;
  };
  // In "Ann\r\n\n01:57\r\n" the CR ends "Ann", the first LF is skipped and the second one starts
  // the time, giving "\n01:57". In "Ann\r\r\nBob" the second CR ends an empty line, so Ann's time
  // is empty and Bob is the next name.
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "Ann\r\n01:57\r\nBob\r\n03:10\r\n", {{"Ann", "01:57"}, {"Bob", "03:10"}}},
      {"no line end at the end",
       "Ann\r\n01:57\r\nBob\r\n03:10",
       {{"Ann", "01:57"}, {"Bob", "03:10"}}},
      {"lone LF is text", "A\nn\r\n01:57\n\r\n", {{"A\nn", "01:57\n"}}},
      {"CR without LF", "Ann\r01:57\rBob\r03:10\r", {{"Ann", "01:57"}, {"Bob", "03:10"}}},
      {"only one LF skipped after CR", "Ann\r\n\n01:57\r\n", {{"Ann", "\n01:57"}}},
      {"CR CR LF", "Ann\r\r\nBob\r\n03:10", {{"Ann", ""}, {"Bob", "03:10"}}},
      {"byte 26 between pairs",
       "Ann\r\n01:57\r\n\x1a"
       "Bob\r\n03:10\r\n",
       {{"Ann", "01:57"}}},
      {"byte 26 inside a time", "Ann\r\n01\x1a:57\r\nBob\r\n", {{"Ann", "01"}}},
      {"byte 26 inside a name", "An\x1an\r\n01:57\r\n", {{"An", ""}}},
      {"byte 26 first",
       "\x1a"
       "Ann\r\n01:57\r\n",
       {}},
      {"a name without a time", "Ann\r\n01:57\r\nBob\r\n", {{"Ann", "01:57"}, {"Bob", ""}}},
      {"a name without a line end", "Ann\r\n01:57\r\nBob", {{"Ann", "01:57"}, {"Bob", ""}}},
      {"empty lines", "\r\n\r\n\r\n", {{"", ""}, {"", ""}}},
      {"one empty line after a pair is a pair",
       "Ann\r\n01:57\r\n\r\n",
       {{"Ann", "01:57"}, {"", ""}}},
      {"a lone CR", "\r", {{"", ""}}},
      {"ten pairs", ten, Ranked(10)},
      {"eleven pairs", ten + "N11\r\n00:11\r\n", Ranked(10)},
      {"an empty line after ten pairs", ten + "\r\n", Ranked(10)},
      {"thirty pairs", FileOf(Ranked(30)), Ranked(10)},
      {"upper bytes and 0x98",
       "\x98\xC0\xFF\xA8\xB9\r\n\x80\x88\r\n",
       {{"\x98\xC0\xFF\xA8\xB9", "\x80\x88"}}},
      {"NUL and other control bytes",
       std::string("A\0\t\x1b", 4) + "\r\n01:00\r\n",
       {{std::string("A\0\t\x1b", 4), "01:00"}}},
      {"unsorted and unchecked",
       "Bob\r\n09:00\r\nAnn\r\nsoon\r\n",
       {{"Bob", "09:00"}, {"Ann", "soon"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bytes are read whole and then one by one. A reader that looked for the LF only
    // inside the piece holding the CR would pass the first check and fail the second.
    EXPECT_EQ(PairsOf(ParseChampions(c.bytes)), c.table);
    // Byte by byte, every line end and byte 26 falls on a boundary between pieces.
    EXPECT_EQ(ReadInPieces(c.bytes, 1), c.table) << "read byte by byte";
  }
}

TEST(ChampionsReader, KeepsTheStartOfALongLineAndFindsTheLinesAfterIt) {
  const std::size_t keep = kMaxChampionLineBytes;
  // Around the bound, and a line three times as long; handed in as the store reads (64 KiB) and
  // in odd pieces that put the bound inside a piece.
  for (const std::size_t length : {keep - 1, keep, keep + 1, 3 * keep}) {
    for (const std::size_t piece : {std::size_t{65536}, std::size_t{99991}}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      std::string line(length, 'x');
      // Every seventh byte gets a letter that depends on its position ('a' at 0, 'h' at 7, 'o' at
      // 14). In a line of nothing but 'x', a piece dropped or copied twice at a boundary would go
      // unnoticed.
      for (std::size_t i = 0; i < length; i += 7) {
        line[i] = static_cast<char>('a' + i % 26);
      }
      // The long line serves once as a name ended by CR LF and once as a time ended by byte 26.
      // The short lines between them show that the reader finds the true line end after it has
      // stopped keeping bytes, and "tail" must not be read.
      const std::string bytes = line + "\r\n01:57\r\nBob\r\n" + line +
                                "\x1a"
                                "tail";
      // For the length just below the bound, substr() returns the whole line, so one expression
      // covers all four lengths.
      const std::string kept = line.substr(0, keep);
      EXPECT_EQ(ReadInPieces(bytes, piece), (Pairs{{kept, "01:57"}, {"Bob", kept}}));
    }
  }
}

// Feed() returns whether more bytes could still change the table, so a caller can stop early on a
// huge file. The tenth complete pair and byte 26 end the file; nine pairs, or a name without its
// time, do not.
TEST(ChampionsReader, WantsNoMoreBytesOnceTheFileHasEnded) {
  struct Case {
    const char* name;
    std::string bytes;
    bool wantsMore;
  };
  const Case cases[] = {
      {"ten pairs", FileOf(Ranked(10)), false},
      {"nine pairs", FileOf(Ranked(9)), true},
      {"byte 26", "Ann\r\n01:57\r\n\x1a", false},
      {"a name without its time", "Ann\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChampionsReader reader;
    EXPECT_EQ(reader.Feed(c.bytes), c.wantsMore);
    // Ended() must agree with what Feed() just returned, so a caller may ask either one.
    EXPECT_EQ(reader.Ended(), !c.wantsMore);
  }
}

TEST(FormatChampions, WritesEveryLineWithCrLfAndNothingForNoEntries) {
  EXPECT_EQ(FormatChampions({}), "");
  // An empty name still gets its own line, hence the two line ends in a row after "01:57". Leaving
  // that line out would make "03:10" read back as a name.
  EXPECT_EQ(FormatChampions({{"\xC2\xE0\xF1\xFF", "01:57"}, {"", "03:10"}}),
            "\xC2\xE0\xF1\xFF\r\n01:57\r\n\r\n03:10\r\n");
}

TEST(LoadChampions, MissingFileIsCreatedEmptyInTheWorkingDirectory) {
  TempDir dir;
  const fs::path before = fs::current_path();
  // Changes the directory of the whole process, so a relative "toppop.res" lands in the temporary
  // directory. EXPECT_NO_THROW swallows an exception, which lets the line that restores the
  // directory run in any case.
  fs::current_path(dir.Path());
  Champions table;
  table.PendingResult() = "01:00";
  EXPECT_NO_THROW(table.LoadChampions());
  fs::current_path(before);
  EXPECT_EQ(table.ChampionCount(), 0);
  // The player may have a result waiting while the table is loaded again; a load replaces the
  // ranks and nothing else.
  EXPECT_EQ(table.PendingResult(), "01:00") << "loading must not touch the pending result";
  ASSERT_TRUE(fs::is_regular_file(dir / "toppop.res"));
  EXPECT_EQ(fs::file_size(dir / "toppop.res"), 0u);
}

TEST(LoadChampions, NeverOpensAnExistingFileForWriting) {
  TempDir dir;
  // Twelve pairs and an extra empty line hold more than a table can. A load that wrote its ten
  // entries back would shorten the file, and the byte comparison at the end would show it.
  const std::string bytes = FileOf(Ranked(12)) + "\r\n";
  WriteBytes(dir / "toppop.res", bytes);
  std::vector<int> flags;
  int writes = 0;
  ChampionsFileCalls calls;
  calls.open = [&flags](const char* path, int f, mode_t mode) {
    // Records the flags of each open and passes the call on, so the load works as usual while it
    // is being watched.
    flags.push_back(f);
    return ::open(path, f, mode);
  };
  // Counts the attempt and fails it, so that no byte can reach the file even if the load tries to
  // write.
  calls.write = [&writes](int, const void*, std::size_t) -> ssize_t {
    ++writes;
    errno = EBADF;
    return -1;
  };
  Champions table(Store(dir / "toppop.res", calls));
  table.LoadChampions();
  EXPECT_EQ(table.ChampionCount(), 10);
  for (const int f : flags) {
    // The mask keeps the access mode and the bits for creating and truncating. The result equals
    // O_RDONLY only when the access is read-only and neither other bit is set.
    EXPECT_EQ(f & (O_ACCMODE | O_CREAT | O_TRUNC), O_RDONLY);
  }
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), bytes);
}

// Runs `body` with the working directory at `dir`, as the game runs (it names its file
// "toppop.res").
template <typename Body>
void InDirectory(const fs::path& dir, Body body) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  try {
    body();
  } catch (...) {
    // An exception from the body must not leave the process in a directory that is about to go
    // away. A failed ASSERT inside the body returns only from the body, so that way out needs
    // nothing more than the normal restore below.
    fs::current_path(before);
    throw;
  }
  fs::current_path(before);
}

// `text` with "%F" replaced by the full path of the file and "%D" by that of its directory.
std::string WithPaths(std::string text, const fs::path& file) {
  // Replaces every occurrence. The search starts from the front each time, so the path put in must
  // not contain "%F" itself, or the loop would not end.
  for (std::size_t at; (at = text.find("%F")) != std::string::npos;) {
    text.replace(at, 2, file.string());
  }
  // For a file "/t/gone/toppop.res" this puts in "/t/gone", the directory that the message blames.
  for (std::size_t at; (at = text.find("%D")) != std::string::npos;) {
    text.replace(at, 2, file.parent_path().string());
  }
  return text;
}

TEST(LoadChampions, FailuresNameTheFullPathsAndWhatFailed) {
  struct Case {
    const char* name;
    const char* file;  // relative to the working directory, as the game names it
    void (*make)(const TempDir&);
    const char* message;
  };
  const Case cases[] = {
      {"the file is a directory", "toppop.res",
       [](const TempDir& d) {
         fs::create_directory(d / "toppop.res");
         // An entry inside makes the directory non-empty, so neither rmdir() nor a rename over it
         // could take it away.
         WriteBytes(d / "toppop.res" / "inside", "x");
       },
       "Не удалось прочитать файл рекордов «%F»: это каталог, а не файл. Он оставлен как есть."},
      {"the directory is missing", "gone/toppop.res", [](const TempDir&) {},
       "Не удалось создать файл рекордов «%F»: в каталоге «%D» нельзя создать файл (нет такого "
       "файла или каталога)."},
      {"a loop of symbolic links", "toppop.res",
       [](const TempDir& d) {
         fs::create_symlink("other.res", d / "toppop.res");
         fs::create_symlink("toppop.res", d / "other.res");
       },
       "Не удалось открыть файл рекордов «%F»: символические ссылки замкнуты в петлю."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    // Some cases add names of their own, so the listing is taken after them. The failed load must
    // not add to it, not even an empty "toppop.res".
    const std::set<std::string> names = dir.Names();
    InDirectory(dir.Path(), [&] {
      Champions table(c.file);
      try {
        table.LoadChampions();
        // Reached only when nothing was thrown. Without it a load that quietly succeeded would
        // pass the test.
        ADD_FAILURE() << "no error";
      } catch (const ChampionsError& e) {
        EXPECT_EQ(e.what(), WithPaths(c.message, dir / c.file));
      }
      // A failed load leaves a usable, empty table, since the game goes on after showing the
      // message.
      EXPECT_EQ(table.ChampionCount(), 0);
    });
    EXPECT_EQ(dir.Names(), names) << "loading changed the directory";
  }
}

// A file that cannot be read whole at the start: its champions are never written over, and once
// it reads again they are all kept, with the result this game could not save meanwhile.
TEST(LoadChampions, AFileThatCouldNotBeReadIsNotWrittenOverUntilItCanBe) {
  TempDir dir;
  const std::string old = "Ann\r\n01:00\r\nBob\r\n02:00\r\nCid\r\n03:00\r\n";
  WriteBytes(dir / "toppop.res", old);
  // The read call below holds a reference to this flag, so clearing it later mends the file for
  // the same table object, with no reload in between.
  bool broken = true;
  int opened = 0;
  int closed = 0;
  ChampionsFileCalls calls;
  calls.open = [&opened](const char* path, int f, mode_t mode) {
    const int fd = ::open(path, f, mode);
    // Only opens that succeeded are counted, since a failed one gives no descriptor to close.
    // Comparing this with `closed` shows a descriptor leaked on an error path.
    opened += fd >= 0 ? 1 : 0;
    return fd;
  };
  calls.close = [&closed](int fd) {
    ++closed;
    return ::close(fd);
  };
  // While broken, reads deliver three bytes each, so the offset goes 0, 3, 6 and so on up to 15.
  // By then "Ann\r\n01:00\r\nBob" has been delivered: one whole pair and a name without its time.
  calls.read = [&broken](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (broken && ::lseek(fd, 0, SEEK_CUR) >= 15) {  // in the middle of Bob's time
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, broken ? 3 : size);
  };
  Champions table(Store(dir / "toppop.res", calls));
  try {
    table.LoadChampions();
    ADD_FAILURE() << "no error";
  } catch (const ChampionsError& e) {
    EXPECT_EQ(e.what(), WithPaths("Не удалось прочитать файл рекордов «%F»: ошибка ввода-вывода.",
                                  dir / "toppop.res"));
  }
  // Unlike a file that simply ends after a name, a read error does not turn "Bob" into an entry
  // with an empty time. Only pairs known to be complete are shown.
  EXPECT_EQ(TableOf(table), (Pairs{{"Ann", "01:00"}})) << "the whole pairs before the failure";
  EXPECT_EQ(opened, closed) << "the file was left open";

  // The order matters: recording comes first and puts Dan into the table in memory, and the clear
  // that is refused afterwards must not take him out again.
  for (const bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "clearing" : "recording");
    try {
      if (clearing) {
        table.ClearChampions();
      } else {
        table.PendingResult() = "00:30";
        table.SetNewChampionName("Dan");
        table.RecordChampion();
      }
      ADD_FAILURE() << "no error";
    } catch (const ChampionsError& e) {
      // Both actions read the file before they write, so both report the read error. Only
      // recording has a result to keep, which is why the last sentence is missing for a clear.
      EXPECT_EQ(e.what(),
                WithPaths("Не удалось прочитать файл рекордов «%F»: ошибка ввода-вывода. В файл "
                          "ничего не записано, чтобы не потерять чемпионов, которые в нём есть." +
                              std::string(clearing ? ""
                                                   : " Новый результат остался в таблице этой "
                                                     "игры и будет записан в файл при следующем "
                                                     "сохранении."),
                          dir / "toppop.res"));
    }
    EXPECT_EQ(ReadBytes(dir / "toppop.res"), old);
    // The same table is expected in both rounds: Dan was added by the failed record, Ann comes
    // from the first load, and the failed clear removes neither.
    EXPECT_EQ(TableOf(table), (Pairs{{"Dan", "00:30"}, {"Ann", "01:00"}}))
        << "the table shows the result it keeps, and what it had";
  }
  EXPECT_EQ(opened, closed) << "the file was left open";

  broken = false;
  // The first save after the file reads again. It must bring together the file's three champions,
  // Dan who was held back, and Eve.
  table.PendingResult() = "02:30";
  table.SetNewChampionName("Eve");
  EXPECT_EQ(table.RecordChampion(), Recorded::Entered);
  // Ann was both in memory and in the file, yet she appears once. Bob and Cid were never shown by
  // this table and are still there, and Eve's "02:30" falls between them.
  const Pairs all = {
      {"Dan", "00:30"}, {"Ann", "01:00"}, {"Bob", "02:00"}, {"Eve", "02:30"}, {"Cid", "03:00"}};
  EXPECT_EQ(TableOf(table), all);
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), FileOf(all));
}

TEST(LoadChampions, LoadingAgainStartsFromAnEmptyTable) {
  TempDir dir;
  WriteBytes(dir / "toppop.res", FileOf(Ranked(5)));
  Champions table(dir / "toppop.res");
  table.LoadChampions();
  // Rewritten behind the table's back with fewer entries. TableOf() also looks at ranks 3 to 5,
  // which must be empty after the second load.
  WriteBytes(dir / "toppop.res", FileOf(Ranked(2)));
  table.LoadChampions();
  EXPECT_EQ(TableOf(table), Ranked(2));
}

// A table loaded from `pairs`, in its own directory.
struct LoadedTable {
  // The members are built before this body runs, so the table is created while its file is still
  // missing and reads it only in the explicit load here.
  explicit LoadedTable(const Pairs& pairs) {
    WriteBytes(dir / "toppop.res", FileOf(pairs));
    table.LoadChampions();
  }
  // Must stay declared before `table`: members are initialised in this order and the table takes
  // its path from the directory. They are destroyed in reverse, so the directory outlives the
  // table.
  TempDir dir;
  Champions table{dir / "toppop.res"};
};

TEST(CheckResult, FewerThanTenAlwaysEnterAFullTableOnlyWhenStrictlyFaster) {
  struct Case {
    const char* name;
    Pairs table;
    const char* pending;
    bool enters;
  };
  // The place for a new champion is free up to nine entries, so even "99:59" enters there. With
  // ten, the time must beat "00:10": "00:09" enters, "00:10" and "00:11" do not. "\xC0" stays out
  // only if bytes are compared unsigned, where 0xC0 is greater than '0'.
  const Case cases[] = {
      {"empty table", {}, "99:59", true},
      {"nine entries, slower than all", Ranked(9), "99:59", true},
      {"ten, equal to the tenth", Ranked(10), "00:10", false},
      {"ten, slower than the tenth", Ranked(10), "00:11", false},
      {"ten, one second faster than the tenth", Ranked(10), "00:09", true},
      {"ten, faster than all", Ranked(10), "00:00", true},
      {"ten, compared as unsigned bytes", Ranked(10), "\xC0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedTable t(c.table);
    t.table.PendingResult() = c.pending;
    EXPECT_EQ(t.table.CheckResult(), c.enters);
    // The result is judged when the game ends but recorded only after the name is typed, so it has
    // to survive the check.
    EXPECT_EQ(t.table.PendingResult(), c.pending) << "judging keeps the pending result";
  }
}

TEST(InsertChampion, RanksAboveEqualTimesAndDropsTheOldTenth) {
  struct Case {
    const char* name;
    Pairs table;
    const char* pending;
    Pairs after;
  };
  Pairs fullFaster = Ranked(10);
  // Places the new "00:09" after "00:08" and before the old "00:09", as the ninth of eleven; the
  // next line then drops "00:10".
  fullFaster.insert(fullFaster.begin() + 8, {"New", "00:09"});
  fullFaster.pop_back();
  // The equal-time case has two entries at "02:00" and the newcomer goes above both, not between
  // them. The last case shows that inserting judges the time itself and does not rely on an
  // earlier CheckResult().
  const Case cases[] = {
      {"into an empty table", {}, "05:00", {{"New", "05:00"}}},
      {"slowest of a short table goes last",
       {{"A", "01:00"}, {"B", "02:00"}},
       "59:00",
       {{"A", "01:00"}, {"B", "02:00"}, {"New", "59:00"}}},
      {"fastest goes first", {{"A", "01:00"}}, "00:30", {{"New", "00:30"}, {"A", "01:00"}}},
      {"an equal time ranks above all equal ones",
       {{"A", "01:00"}, {"B", "02:00"}, {"C", "02:00"}, {"D", "03:00"}},
       "02:00",
       {{"A", "01:00"}, {"New", "02:00"}, {"B", "02:00"}, {"C", "02:00"}, {"D", "03:00"}}},
      {"one second faster than the tenth of ten", Ranked(10), "00:09", fullFaster},
      {"a slower time than a full table's tenth stays out", Ranked(10), "00:11", Ranked(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedTable t(c.table);
    t.table.PendingResult() = c.pending;
    t.table.SetNewChampionName("New");
    t.table.InsertChampion();
    EXPECT_EQ(TableOf(t.table), c.after);
    // Result and name are used up whether or not they entered the table, so a second insert cannot
    // add the same result again.
    EXPECT_EQ(t.table.PendingResult(), "");
    EXPECT_EQ(t.table.NewChampionName(), "");
  }
}

TEST(RecordChampion, FileHoldsTwoLinesPerEntryInRankOrderAndReadsBackTheSame) {
  // With 0 and 3 entries the new one goes last, with 9 the table becomes full, and with 10 the
  // last entry has to go.
  for (const int count : {0, 3, 9, 10}) {
    SCOPED_TRACE(count);
    LoadedTable t(Ranked(count));
    t.table.PendingResult() = "00:05";
    t.table.SetNewChampionName("Вася");
    EXPECT_EQ(t.table.RecordChampion(), Recorded::Entered);

    Pairs expected = Ranked(count);
    // The name is expected in windows-1251, one byte per letter, although it was set as UTF-8. For
    // 9 or 10 entries index 4 puts "00:05" right above the old "00:05".
    expected.insert(expected.begin() + (count < 5 ? count : 4), {"\xC2\xE0\xF1\xFF", "00:05"});
    if (expected.size() > 10) {
      expected.pop_back();
    }
    EXPECT_EQ(TableOf(t.table), expected);
    const std::string bytes = ReadBytes(t.dir / "toppop.res");
    EXPECT_EQ(bytes, FileOf(expected));
    std::size_t lineEnds = 0;
    // Counts the pairs of CR and LF in the file without using the reader. Two per entry means that
    // no name or time has brought a line end of its own.
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
      ++lineEnds;
    }
    EXPECT_EQ(lineEnds, 2 * expected.size());

    Champions again(t.dir / "toppop.res");
    again.LoadChampions();
    EXPECT_EQ(TableOf(again), expected);
    // A temporary file used for the save must be gone by the time RecordChampion() returns.
    EXPECT_EQ(t.dir.Names(), std::set<std::string>{"toppop.res"}) << "a temporary file was left";
  }
}

TEST(SetNewChampionName, NamesThatWouldBreakTheFileReadBackAsTheSameTable) {
  struct Case {
    const char* name;
    std::string typed;  // UTF-8
    std::string kept;   // windows-1251
  };
  // Each replaced control character becomes one space, so "Ann\r\nBob" gets two. "é" exists in
  // Unicode but not in windows-1251 and becomes '?', as does each of the stray bytes 0xFF and
  // 0xC3. The NUL case gives its length because the literal would otherwise end at the NUL.
  const Case cases[] = {
      {"Cyrillic", "Пётр Ёлкин №1",
       "\xCF\xB8\xF2\xF0 \xA8\xEB\xEA\xE8\xED \xB9"
       "1"},
      {"CR LF inside", "Ann\r\nBob", "Ann  Bob"},
      {"lone CR, lone LF", "A\rB\nC", "A B C"},
      {"byte 26",
       "Ann\x1a"
       "Bob",
       "Ann Bob"},
      {"tab, NUL, escape", std::string("a\tb\0c\x1b", 6), "a b c "},
      {"outside the code page", "日本 😀 é", "?? ? ?"},
      {"malformed UTF-8", "a\xFF\xC3", "a??"},
      {"U+0098 is byte 0x98", "\xC2\x98", "\x98"},
      {"pasted, a hundred thousand characters", Repeat("Я", 100000), std::string(100000, '\xDF')},
      {"longer than the bound", std::string(kMaxChampionLineBytes + 10, 'z'),
       std::string(kMaxChampionLineBytes, 'z')},
      {"too long in Cyrillic", Repeat("Я", kMaxChampionLineBytes + 5),
       std::string(kMaxChampionLineBytes, '\xDF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedTable t(Pairs{{"Old", "01:00"}});
    t.table.PendingResult() = "00:30";
    t.table.SetNewChampionName(c.typed);
    // The name is converted and cut when it is set, not when it is saved, so what the table holds
    // is already what the file will hold.
    EXPECT_EQ(t.table.NewChampionName(), c.kept);
    t.table.RecordChampion();
    Champions again(t.dir / "toppop.res");
    again.LoadChampions();
    // Read by a new object from the file. The old champion below the new name must come back
    // intact, which fails if any byte of the name is taken for a line end or the end of the file.
    EXPECT_EQ(TableOf(again), (Pairs{{c.kept, "00:30"}, {"Old", "01:00"}}));
  }
}

// A save killed between naming its new file and renaming it leaves that file; the next save
// of any copy removes it, and nothing else of the directory.
TEST(SaveChampions, RemovesTheTemporaryFileAKilledSaveLeft) {
  for (const bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "clearing" : "recording");
    LoadedTable t(Ranked(2));
    // A leftover is known by its name alone: a dot, the name of the champions file and ".tmp-".
    // The second file has the same shape for "other.res", so removing by ".tmp-" alone would
    // delete it too.
    WriteBytes(t.dir / ".toppop.res.tmp-4242-7", "half");
    WriteBytes(t.dir / ".other.res.tmp-4242-7", "not ours");
    if (clearing) {
      t.table.ClearChampions();
    } else {
      // Saves the table as it stands, without a new result, since the clean-up belongs to the save
      // and not to the recording.
      t.table.SaveChampions();
    }
    EXPECT_EQ(t.dir.Names(), (std::set<std::string>{".other.res.tmp-4242-7", "toppop.res"}));
  }
}

TEST(ClearChampions, LeavesAnEmptyFileAndKeepsThePendingResult) {
  LoadedTable t(Ranked(10));
  // The usual umask gives new files 0644, so 0640 shows whether a save carries the mode over to
  // the file it puts in place.
  fs::permissions(t.dir / "toppop.res", fs::perms(0640));
  t.table.PendingResult() = "00:07";
  t.table.SetNewChampionName("Ann");
  t.table.ClearChampions();
  EXPECT_EQ(TableOf(t.table), Pairs{});
  EXPECT_EQ(t.table.PendingResult(), "00:07");
  // Clearing while the name entry is open must not lose what the player has typed.
  EXPECT_EQ(t.table.NewChampionName(), "Ann");
  EXPECT_EQ(fs::file_size(t.dir / "toppop.res"), 0u);
  EXPECT_EQ(fs::status(t.dir / "toppop.res").permissions(), fs::perms(0640));
  EXPECT_EQ(t.dir.Names(), std::set<std::string>{"toppop.res"});
  // An empty file must also read back as an empty table and not as an entry with an empty name.
  Champions again(t.dir / "toppop.res");
  again.LoadChampions();
  EXPECT_EQ(again.ChampionCount(), 0);
}

TEST(SaveChampions, ASymbolicLinkStaysAndTheFileItPointsToIsReplaced) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "the link dangles" : "the link points to a file");
    TempDir dir;
    fs::create_directory(dir / "game");
    fs::create_directory(dir / "scores");
    if (!dangling) {
      WriteBytes(dir / "scores" / "best.res", FileOf(Ranked(2)));
    }
    // Written relative to "game", where the link lives. The working directory is somewhere else
    // during this test, so a store that resolved the text against it would not find the file.
    fs::create_symlink("../scores/best.res", dir / "game" / "toppop.res");
    Champions table(dir / "game" / "toppop.res");
    // With the dangling link the file is missing but its directory exists, and the load must
    // accept that through the link just as it does for a plain missing file.
    table.LoadChampions();
    table.PendingResult() = "00:01";
    table.SetNewChampionName("Ann");
    table.RecordChampion();
    // If the save renamed its new file over the link itself, the link would become a regular file
    // here and "best.res" would keep its old content.
    ASSERT_TRUE(fs::is_symlink(dir / "game" / "toppop.res"));
    EXPECT_EQ(fs::read_symlink(dir / "game" / "toppop.res"), "../scores/best.res");
    Pairs expected = dangling ? Pairs{} : Ranked(2);
    expected.insert(expected.begin(), {"Ann", "00:01"});
    EXPECT_EQ(ReadBytes(dir / "scores" / "best.res"), FileOf(expected));
    // A rename works only within one file system, so a new file belongs beside the target. Both
    // directories are listed so that a leftover is seen wherever it was made.
    EXPECT_EQ(TempDir::NamesIn(dir / "scores"), std::set<std::string>{"best.res"});
    EXPECT_EQ(TempDir::NamesIn(dir / "game"), std::set<std::string>{"toppop.res"});
  }
}

// Whether an open() makes a file: a named one or an unnamed temporary one.
bool MakesANewFile(int flags) {
  // O_TMPFILE includes the bit of O_DIRECTORY on Linux, so all of its bits must be present.
  // Testing for a non-zero result would also match a plain open of a directory, for instance to
  // flush it to disk.
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// A save that fails must leave the old file as it was, remove its temporary file, report the
// failure and keep the table in memory updated.
struct FailedSave {
  std::string message;
};

// What a failed record adds to the store's message.
constexpr std::string_view kResultKept =
    " Новый результат остался в таблице этой игры и будет записан в файл при следующем "
    "сохранении.";

// The store's message, with the table's word on the result checked and taken off.
FailedSave RecordAndFail(Champions& table) {
  // The fastest time in these tests, at best equalled by the old first entry, so the result lands
  // on rank 1 and the check below can look there.
  table.PendingResult() = "00:01";
  table.SetNewChampionName("Ann");
  try {
    table.RecordChampion();
  } catch (const ChampionsError& e) {
    // The save fails after the result has been put into the table. Players still see it, and the
    // next save that works can write it.
    EXPECT_EQ(table.ChampionNames()[1], "Ann") << "the table in memory stays updated";
    std::string message = e.what();
    if (!message.ends_with(kResultKept)) {
      ADD_FAILURE() << "the result kept in the table is not mentioned: " << message;
      // Hands back the whole message, so that the caller's comparison prints it as well.
      return {message};
    }
    // The store words the fault and the table adds the sentence about the result. With that
    // sentence removed, callers can compare the store's part exactly.
    return {message.substr(0, message.size() - kResultKept.size())};
  }
  ADD_FAILURE() << "the save reported success";
  // An empty message matches none of the expected ones, so the caller's checks fail too.
  return {};
}

TEST(SaveChampions, AnInjectedFaultLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    void (*breakIt)(ChampionsFileCalls&);
    const char* message;
  };
  const Case cases[] = {
      {"the disk fills up after 7 bytes",
       [](ChampionsFileCalls& c) {
         // The budget lives in the closure and lasts from call to call. The first write is cut to
         // 7 bytes and returns that short count, and the next one fails, so the store has to carry
         // on after a short write and then meet the error.
         c.write = [budget = std::size_t{7}](int fd, const void* b, std::size_t n) mutable {
           if (budget == 0) {
             errno = ENOSPC;
             return ssize_t{-1};
           }
           const std::size_t now = n < budget ? n : budget;
           budget -= now;
           return ::write(fd, b, now);
         };
       },
       "Не удалось записать файл рекордов «%»: на диске не осталось места."},
      {"the flush to disk fails",
       [](ChampionsFileCalls& c) {
         c.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "Не удалось сохранить на диск файл рекордов «%»: ошибка ввода-вывода."},
      {"the close fails",
       [](ChampionsFileCalls& c) {
         c.close = [](int fd) {
           // The mode has to be asked before the real close, when the descriptor is still valid.
           // Only descriptors opened for writing alone report a failure, because the load also
           // closes the file and must succeed.
           const bool writing = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
           ::close(fd);
           if (!writing) {
             return 0;
           }
           // The descriptor really has been closed; only the report is false. EDQUOT stands for a
           // file system that first admits at close time that the data did not fit.
           errno = EDQUOT;
           return -1;
         };
       },
       "Не удалось закрыть файл рекордов «%»: превышена дисковая квота."},
      {"the rename fails",
       [](ChampionsFileCalls& c) {
         // Refused with EXDEV, which does not mean that the directory forbids a replacement, so
         // the save must fail here and not turn to rewriting the file in place.
         c.rename = [](const char*, const char*) {
           errno = EXDEV;
           return -1;
         };
       },
       "Не удалось заменить файл рекордов «%»"},
      {"the temporary file cannot be created",
       [](ChampionsFileCalls& c) {
         c.open = [](const char* path, int flags, mode_t mode) {
           // Loading must still work, so only opens that would make a file are refused. EROFS,
           // unlike EACCES or EPERM, leaves no point in rewriting the file itself.
           if (MakesANewFile(flags)) {
             errno = EROFS;
             return -1;
           }
           return ::open(path, flags, mode);
         };
       },
       "Не удалось сохранить файл рекордов «%»: в каталоге «@» нельзя создать временный файл "
       "(файловая система доступна только для чтения)."},
  };
  for (const Case& c : cases) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughLink ? ", through a symbolic link" : ""));
      TempDir dir;
      const std::string old = FileOf(Ranked(3));
      // Through a link the content lies in "real.res". The checks below read that file, while the
      // messages must name "toppop.res", the name the game knows.
      const fs::path real = dir / (throughLink ? "real.res" : "toppop.res");
      WriteBytes(real, old);
      if (throughLink) {
        fs::create_symlink("real.res", dir / "toppop.res");
      }
      const std::set<std::string> names = dir.Names();
      ChampionsFileCalls calls;
      // Changes the calls before they are copied into the store, so each table gets a closure with
      // its full budget and no fault carries over to the next round.
      c.breakIt(calls);
      Champions table(Store(dir / "toppop.res", calls));
      table.LoadChampions();
      const FailedSave failed = RecordAndFail(table);
      std::string expected = c.message;
      // '%' stands for the file and '@' for its directory. Only the first of each is replaced, and
      // neither may occur in the temporary path.
      expected.replace(expected.find('%'), 1, (dir / "toppop.res").string());
      if (const std::size_t at = expected.find('@'); at != std::string::npos) {
        expected.replace(at, 1, dir.Path().string());
      }
      // Only the start is compared, since the rename case gives just the beginning of its message.
      // The sentence about the unchanged old file is looked for separately below.
      EXPECT_EQ(failed.message.rfind(expected, 0), 0u) << failed.message;
      EXPECT_NE(failed.message.find("Прежний файл рекордов не изменён."), std::string::npos);
      // The three outcomes that matter to a player: the old bytes are there, nothing was added to
      // the directory, and a link is still a link.
      EXPECT_EQ(ReadBytes(real), old);
      EXPECT_EQ(dir.Names(), names);
      EXPECT_EQ(fs::is_symlink(dir / "toppop.res"), throughLink);
    }
  }
}

TEST(SaveChampions, ANameThatCannotBeWrittenIsReportedByFullPathsAndLeftAlone) {
  struct Case {
    const char* name;
    const char* file;  // relative to the working directory, as the game names it
    void (*make)(const TempDir&);
    const char* message;
  };
  const Case cases[] = {
      {"the file is a directory", "toppop.res",
       [](const TempDir& d) {
         fs::create_directory(d / "toppop.res");
         WriteBytes(d / "toppop.res" / "inside", "x");
       },
       "Не удалось записать файл рекордов «%F»: это каталог, а не файл. Он оставлен как есть."},
      {"the directory is missing", "gone/toppop.res", [](const TempDir&) {},
       "Не удалось создать файл рекордов «%F»: в каталоге «%D» нельзя создать файл (нет такого "
       "файла или каталога)."},
      {"a loop of symbolic links", "toppop.res",
       [](const TempDir& d) { fs::create_symlink("toppop.res", d / "toppop.res"); },
       "Не удалось открыть файл рекордов «%F»: символические ссылки замкнуты в петлю."},
  };
  for (const Case& c : cases) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (clearing ? ", clearing" : ", recording"));
      TempDir dir;
      c.make(dir);
      const std::set<std::string> names = dir.Names();
      // symlink_status() looks at the name itself without following it, and it returns "not found"
      // for the missing directory without throwing. That one check covers a directory, a missing
      // file and a link.
      const fs::file_type type = fs::symlink_status(dir / c.file).type();
      InDirectory(dir.Path(), [&] {
        // No load comes first here: the save has to discover the trouble on its own.
        Champions table(c.file);
        try {
          if (clearing) {
            table.ClearChampions();
          } else {
            table.PendingResult() = "00:01";
            table.SetNewChampionName("Ann");
            table.RecordChampion();
          }
          ADD_FAILURE() << "no error";
        } catch (const ChampionsError& e) {
          // A clear has no new result to hold back, so its message ends with the store's words.
          const std::string kept = clearing ? ""
                                            : " Новый результат остался в таблице этой игры и "
                                              "будет записан в файл при следующем сохранении.";
          EXPECT_EQ(e.what(), WithPaths(c.message + kept, dir / c.file));
        }
      });
      EXPECT_EQ(dir.Names(), names);
      // A directory or a link at this name must not have been swapped for a regular file by the
      // save.
      EXPECT_EQ(fs::symlink_status(dir / c.file).type(), type);
    }
  }
}

// A real full disk: a tiny tmpfs mounted in a private mount namespace of this test process, so
// nothing outside it sees the mount. Needs root (or a user namespace); elsewhere the injected
// full disk above covers the same path.
TEST(SaveChampions, ARealFullDiskLeavesTheOldFile) {
  TempDir dir;
  // Gives the process its own list of mounts. Without the right to do so the test is skipped, not
  // failed.
  if (::unshare(CLONE_NEWNS) != 0) {
    GTEST_SKIP() << "no private mount namespace here (unshare: " << std::strerror(errno) << ")";
  }
  // The mounts are made private first: many systems share them between namespaces, and the tmpfs
  // would then appear outside this process too.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("fifteen-test", dir.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
  }
  // Unmounts on every way out, including a failed ASSERT. It is declared after `dir`, so it runs
  // before the directory is destroyed, and MNT_DETACH lets it work even if something still uses
  // the mount.
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir.Path()};

  const std::string old = FileOf(Ranked(3));
  // Written after the mount, so the file lies on the small disk. The mount hides whatever the
  // directory held before.
  WriteBytes(dir / "toppop.res", old);
  Champions table(dir / "toppop.res");
  table.LoadChampions();
  // Fill the disk to the last byte.
  {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    // Whole blocks take most of the room and the one-byte writes below take what is left. Each
    // loop ends when write() reports an error, so afterwards not even one byte fits.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  table.PendingResult() = "00:01";
  // A name of the longest kept length. The pasted-name test keeps 100000 characters, so this line
  // alone is longer than the 65536 bytes of the whole mount, and the save could not fit even if
  // some room were found.
  table.SetNewChampionName(std::string(kMaxChampionLineBytes, 'A'));
  try {
    table.RecordChampion();
    ADD_FAILURE() << "the save reported success on a full disk";
  } catch (const ChampionsError& e) {
    // Only the cause is looked for, since the system may refuse at different steps of the save:
    // when the new file is made or when it is written.
    EXPECT_NE(std::string(e.what()).find("на диске не осталось места"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), old);
  // "filler" is the test's own. Anything else beside "toppop.res" would be the remains of the
  // failed save, holding room on a disk that has none.
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"filler", "toppop.res"}));
}

// The directory refuses the temporary file with `err` (a directory of another user does), while
// the file itself stays writable.
ChampionsFileCalls DirectoryRefusesTemporaryFile(int err = EACCES) {
  ChampionsFileCalls calls;
  // `err` is captured by value because the lambda outlives this function inside the returned
  // calls. Opens that make no file go through, so the existing file can still be read and
  // rewritten.
  calls.open = [err](const char* path, int flags, mode_t mode) {
    if (MakesANewFile(flags)) {
      errno = err;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  return calls;
}

// The largest file the game writes: ten pairs of lines of the longest kept length.
std::string LargestFile() {
  Pairs pairs;
  for (int i = 0; i < 10; ++i) {
    // Ten names of 'a' to 'j' and times of 'x', each at the bound. With its line end each of the
    // 20 lines takes kMaxChampionLineBytes + 2 bytes, which makes this the exact limit for a
    // rewrite in place.
    pairs.emplace_back(std::string(kMaxChampionLineBytes, static_cast<char>('a' + i)),
                       std::string(kMaxChampionLineBytes, 'x'));
  }
  return FileOf(pairs);
}

ino_t InodeOf(const fs::path& file) {
  struct stat info {};
  // stat() follows links, so this is the number of the real file. The same number before and after
  // a save means the file was rewritten; a file renamed over it would have another.
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_ino;
}

TEST(SaveChampions, WhenTheDirectoryRefusesAReplacementTheFileIsRewrittenInPlace) {
  ChampionsFileCalls renameRefused;
  // Here the temporary file can be made and written, and only the last step is refused. The save
  // must then remove that file before it turns to the rewrite.
  renameRefused.rename = [](const char*, const char*) {
    errno = EPERM;  // a sticky directory and a file of another user
    return -1;
  };
  const std::pair<const char*, ChampionsFileCalls> refusals[] = {
      {"no temporary file (EACCES)", DirectoryRefusesTemporaryFile(EACCES)},
      {"no temporary file (EPERM)", DirectoryRefusesTemporaryFile(EPERM)},
      {"no rename (EPERM)", renameRefused},
  };
  for (const auto& [refusal, calls] : refusals) {
    for (const bool clearing : {false, true}) {
      for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(std::string(refusal) + (clearing ? ", clearing" : ", recording") +
                     (throughLink ? ", through a symbolic link" : ""));
        TempDir dir;
        const fs::path real = dir / (throughLink ? "real.res" : "toppop.res");
        WriteBytes(real, FileOf(Ranked(3)));
        // An unusual mode, so that a save which made the file anew with default permissions would
        // be seen.
        fs::permissions(real, fs::perms(0604));
        if (throughLink) {
          fs::create_symlink("real.res", dir / "toppop.res");
        }
        const std::set<std::string> names = dir.Names();
        const ino_t inode = InodeOf(real);
        Champions table(Store(dir / "toppop.res", calls));
        table.LoadChampions();
        // Stays empty for a clear, which must leave a file of no bytes: a rewrite in place also
        // has to cut off what is left of the longer old content.
        Pairs expected;
        if (clearing) {
          EXPECT_NO_THROW(table.ClearChampions());
        } else {
          table.PendingResult() = "00:01";
          table.SetNewChampionName("Ann");
          EXPECT_NO_THROW(table.RecordChampion());
          expected = Ranked(3);
          expected.insert(expected.begin(), {"Ann", "00:01"});
        }
        EXPECT_EQ(TableOf(table), expected);
        EXPECT_EQ(ReadBytes(real), FileOf(expected));
        // This proves the way the save was made. The content alone would look the same after a
        // replacement, so a refusal that was never met would pass unnoticed.
        EXPECT_EQ(InodeOf(real), inode) << "the file was replaced, not rewritten";
        EXPECT_EQ(fs::status(real).permissions(), fs::perms(0604));
        EXPECT_EQ(dir.Names(), names) << "a temporary file was left";
        EXPECT_EQ(fs::is_symlink(dir / "toppop.res"), throughLink);
      }
    }
  }
}

TEST(SaveChampions, AFailedRewriteInPlacePutsTheOldBytesBackAndSaysSo) {
  // Faults on top of a directory that refuses the temporary file.
  struct Case {
    const char* name;
    std::function<void(ChampionsFileCalls&)> breakIt;
    const char* message;
    // Whether the old bytes must be back after the failure. It is also true where they were never
    // touched.
    bool restored;
  };
  const Case cases[] = {
      {"the disk fills up half-way",
       [](ChampionsFileCalls& c) {
         // Two states in one closure: 7 bytes go through, one write fails with ENOSPC, and from
         // then on writes work. The store has changed the start of the file by then and has to
         // write the kept copy back.
         c.write = [budget = std::size_t{7}, failed = false](int fd, const void* b,
                                                             std::size_t n) mutable {
           if (failed) {
             return ::write(fd, b, n);  // the emptied file gave the room back
           }
           if (budget == 0) {
             failed = true;
             errno = ENOSPC;
             return ssize_t{-1};
           }
           const std::size_t now = n < budget ? n : budget;
           budget -= now;
           return ::write(fd, b, now);
         };
       },
       "Не удалось записать файл рекордов «%»: на диске не осталось места. Прежнее содержимое "
       "файла рекордов восстановлено.",
       true},
      {"the first flush to disk fails",
       [](ChampionsFileCalls& c) {
         // Fails once and then flushes for real. By the time of the flush the new content is
         // already in the file, so the old content has to be written back and flushed with a
         // second call.
         c.fsync = [failed = false](int fd) mutable {
           if (!failed) {
             failed = true;
             errno = EIO;
             return -1;
           }
           return ::fsync(fd);
         };
       },
       "Не удалось сохранить на диск файл рекордов «%»: ошибка ввода-вывода. Прежнее "
       "содержимое файла рекордов восстановлено.",
       true},
      {"every write fails",
       [](ChampionsFileCalls& c) {
         // Not one byte gets in, so there is nothing to put back. That is why this message says
         // the file is unchanged and not that it was restored.
         c.write = [](int, const void*, std::size_t) {
           errno = EIO;
           return ssize_t{-1};
         };
       },
       "Не удалось записать файл рекордов «%»: ошибка ввода-вывода. Прежний файл рекордов не "
       "изменён.",
       true},
      {"the disk fills up half-way for good",
       [](ChampionsFileCalls& c) {
         // Unlike the first case there is no recovery after the budget is spent, so putting the
         // old bytes back fails as well. The message must then admit that the file may be
         // incomplete.
         c.write = [budget = std::size_t{7}](int fd, const void* b, std::size_t n) mutable {
           if (budget == 0) {
             errno = ENOSPC;
             return ssize_t{-1};
           }
           const std::size_t now = n < budget ? n : budget;
           budget -= now;
           return ::write(fd, b, now);
         };
       },
       "Не удалось записать файл рекордов «%»: на диске не осталось места. Прежнее содержимое "
       "файла рекордов восстановить не удалось: файл может быть неполным.",
       false},
      {"the old file cannot be read again for keeping",
       [](ChampionsFileCalls& c) {
         // Loading and the save's reading again start at the beginning once each; the third
         // start is the copy kept for putting back.
         c.read = [starts = 0](int fd, void* b, std::size_t n) mutable {
           // The offset is tested first, so the counter moves only on reads at the very beginning
           // of the file. Failing the third one stops the save before it writes anything, since
           // without a copy it could not undo a failure.
           if (::lseek(fd, 0, SEEK_CUR) == 0 && ++starts == 3) {
             errno = EIO;
             return ssize_t{-1};
           }
           return ::read(fd, b, n);
         };
       },
       "Не удалось прочитать файл рекордов «%»: ошибка ввода-вывода. Прежний файл рекордов не "
       "изменён.",
       true},
  };
  for (const Case& c : cases) {
    // The largest file still has to be kept and put back whole, so the limit on a rewrite in place
    // may not be set below it.
    for (const bool largest : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (largest ? ", the largest file the game writes" : ""));
      TempDir dir;
      const std::string old = largest ? LargestFile() : FileOf(Ranked(3));
      WriteBytes(dir / "toppop.res", old);
      // The refusing open comes first and the case's fault is added to it. None of the cases
      // replaces `open`, so the store is pushed to the rewrite every time.
      ChampionsFileCalls calls = DirectoryRefusesTemporaryFile();
      c.breakIt(calls);
      Champions table(Store(dir / "toppop.res", calls));
      table.LoadChampions();
      std::string expected = c.message;
      expected.replace(expected.find('%'), 1, (dir / "toppop.res").string());
      EXPECT_EQ(RecordAndFail(table).message, expected);
      if (c.restored) {
        EXPECT_EQ(ReadBytes(dir / "toppop.res"), old);
      } else {
        // Never emptied first: only the bytes written before the failure are new.
        Pairs recorded = largest ? PairsOf(ParseChampions(old)) : Ranked(3);
        recorded.insert(recorded.begin(), {"Ann", "00:01"});
        recorded.resize(std::min<std::size_t>(recorded.size(), 10));
        // The seven bytes that got in are "Ann\r\n00", and from the eighth on the old bytes still
        // stand. Had the file been emptied before writing, only those seven would be left.
        EXPECT_EQ(ReadBytes(dir / "toppop.res"), FileOf(recorded).substr(0, 7) + old.substr(7));
      }
      EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
    }
  }
}

TEST(SaveChampions, WithNoTemporaryFileAndNoRewriteInPlaceTheDirectoryIsNamed) {
  // One byte larger than the limit. The tenth pair has already ended the reading, so loading is
  // not affected and only the size decides.
  const std::string tooLarge = LargestFile() + "\x1a";  // reads as the same table
  struct Case {
    const char* name;
    std::string old;
    ChampionsFileCalls calls;
    const char* message;
  };
  ChampionsFileCalls fileLockedToo = DirectoryRefusesTemporaryFile();
  fileLockedToo.open = [](const char* path, int flags, mode_t mode) {
    // Refuses anything but a plain open for reading: O_CREAT, and every access mode with writing
    // in it. An unnamed temporary file needs write access too, so it is covered.
    if ((flags & (O_CREAT | O_ACCMODE)) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  // Two lines for each of ten entries, each of the longest kept length plus CR LF. This is the
  // number of bytes the message has to quote.
  const std::string bound = std::to_string(2 * 10 * (kMaxChampionLineBytes + 2));
  const Case cases[] = {
      {"the file cannot be written either", FileOf(Ranked(3)), fileLockedToo,
       "Не удалось записать файл рекордов «%»: нет права записывать в этот файл. Прежний файл "
       "рекордов не изменён."},
      {"the file is larger than the game writes", tooLarge, DirectoryRefusesTemporaryFile(),
       "Не удалось сохранить файл рекордов «%»: в каталоге «@» нельзя создать временный файл "
       "(доступ запрещён), а переписать сам файл на месте нельзя: он больше # байт, и при сбое "
       "его не удалось бы восстановить. Прежний файл рекордов не изменён."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "toppop.res", c.old);
    Champions table(Store(dir / "toppop.res", c.calls));
    table.LoadChampions();
    std::string expected = c.message;
    expected.replace(expected.find('%'), 1, (dir / "toppop.res").string());
    if (const std::size_t at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, dir.Path().string());
    }
    // '#' stands for the limit and occurs only in the message about the file's size.
    if (const std::size_t at = expected.find('#'); at != std::string::npos) {
      expected.replace(at, 1, bound);
    }
    EXPECT_EQ(RecordAndFail(table).message, expected);
    // The file that is too large must be left exactly as it was, including the last byte that the
    // table does not need.
    EXPECT_EQ(ReadBytes(dir / "toppop.res"), c.old);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
  }
}

// What a child process wrote before it ended, or that it did not end in time.
struct ChildReport {
  // True only if the child finished in time and exited normally with status 0, so a crash counts
  // as not ended.
  bool ended = false;
  std::string text;
};

// Runs `body` in a child process and gives up on it (killing it) after ten seconds, so that a
// call that hangs fails the test instead of hanging it. The body reports through its result;
// an exception's message comes back prefixed by "exception: ".
ChildReport InChild(const std::function<std::string()>& body) {
  // The child works on a copy of this process's memory, so an assertion failing there would not
  // count here. Bodies therefore return their findings as text through this pipe, and the caller
  // compares them.
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return {};
  }
  // The child must leave through _exit(): returning would run the rest of the test, and every test
  // after it, a second time. _exit() also skips destructors, so the child does not remove the
  // temporary directory that the parent still needs.
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    // A pipe may take less than asked, so the rest is sent in further turns. If writing fails the
    // child gives up, and the parent sees the text cut short.
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) {
        break;
      }
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildReport report;
  // One deadline for the whole run, on a clock that does not jump when the system time is set.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[4096];
  for (;;) {
    // Worked out anew each turn, so output that trickles in cannot stretch the ten seconds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd readable{fds[0], POLLIN, 0};
    // Time is up, either before waiting or during the wait. `ended` stays false, and the child is
    // killed below.
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) == 0) {
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // End of file arrives once no process holds the writing end any more. That is why the parent
    // closes its own copy before this loop; otherwise the end would not come.
    if (n <= 0) {
      report.ended = true;  // the child is gone
      break;
    }
    report.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (!report.ended) {
    ::kill(pid, SIGKILL);
  }
  // Also collects a child that was killed, so that no dead process is left behind, and gives the
  // status judged below.
  int status = 0;
  ::waitpid(pid, &status, 0);
  report.ended = report.ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return report;
}

TEST(LoadChampions, ANameThatIsNotARegularFileIsReportedAtOnceAndLeftAlone) {
  struct Case {
    const char* name;
    void (*make)(const TempDir&);
    const char* cause;
  };
  // Opening a named pipe for reading normally waits for a writer, and /dev/zero never ends. A load
  // that treated either as a file would hang or read without limit, which is why the load runs in
  // a child process.
  const Case cases[] = {
      {"a named pipe",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "toppop.res").c_str(), 0666), 0); },
       "это именованный канал, а не обычный файл"},
      {"a symbolic link to a named pipe",
       [](const TempDir& d) {
         ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0666), 0);
         fs::create_symlink("pipe", d / "toppop.res");
       },
       "это именованный канал, а не обычный файл"},
      {"a symbolic link to /dev/zero",
       [](const TempDir& d) { fs::create_symlink("/dev/zero", d / "toppop.res"); },
       "это устройство, а не обычный файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    const std::set<std::string> names = dir.Names();
    // Two types are taken: that of the name itself and that of what it leads to. Together they
    // show that neither the link nor its target was replaced.
    const fs::file_type own = fs::symlink_status(dir / "toppop.res").type();
    const fs::file_type type = fs::status(dir / "toppop.res").type();
    const ChildReport report = InChild([&dir] {
      Champions table(dir / "toppop.res");
      std::string text;
      try {
        table.LoadChampions();
        text = "loaded";
      } catch (const ChampionsError& e) {
        text = e.what();
      }
      // Message and entry count travel in one string, parted by '|'. The expected text therefore
      // ends in "|0".
      return text + "|" + std::to_string(table.ChampionCount());
    });
    ASSERT_TRUE(report.ended) << "LoadChampions did not return within 10 s";
    EXPECT_EQ(report.text, "Не удалось прочитать файл рекордов «" + (dir / "toppop.res").string() +
                               "»: " + c.cause + ". Он оставлен как есть.|0");
    EXPECT_EQ(dir.Names(), names);
    EXPECT_EQ(fs::symlink_status(dir / "toppop.res").type(), own);
    EXPECT_EQ(fs::status(dir / "toppop.res").type(), type);
  }
}

TEST(SaveChampions, ANameThatIsNotARegularFileIsNotReplaced) {
  struct Case {
    const char* name;
    // Returns a value where the loading test's maker does not, because making a device node takes
    // rights that an ordinary user lacks.
    bool (*make)(const TempDir&);  // false: cannot be made here
    const char* cause;
  };
  const Case cases[] = {
      {"a named pipe",
       [](const TempDir& d) { return ::mkfifo((d / "toppop.res").c_str(), 0666) == 0; },
       "это именованный канал, а не обычный файл"},
      {"a symbolic link to a named pipe",
       [](const TempDir& d) {
         // The link is made first and the call that may fail comes last, so errno still belongs to
         // mkfifo() when the caller prints it.
         fs::create_symlink("pipe", d / "toppop.res");
         return ::mkfifo((d / "pipe").c_str(), 0666) == 0;
       },
       "это именованный канал, а не обычный файл"},
      // A device of the test's own (like /dev/zero), so that a fault replaces nothing outside.
      {"a symbolic link to a device",
       [](const TempDir& d) {
         fs::create_symlink("zero", d / "toppop.res");
         return ::mknod((d / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
       },
       "это устройство, а не обычный файл"},
  };
  for (const Case& c : cases) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (clearing ? ", clearing" : ", recording"));
      TempDir dir;
      if (!c.make(dir)) {
        // Only this round is passed over. GTEST_SKIP() would leave the function and drop the cases
        // that can be made here.
        std::printf("skipped %s: cannot be made here (%s)\n", c.name, std::strerror(errno));
        continue;
      }
      const std::set<std::string> names = dir.Names();
      const fs::file_type own = fs::symlink_status(dir / "toppop.res").type();
      const fs::file_type type = fs::status(dir / "toppop.res").type();
      // In a child process because opening a pipe for writing can wait for a reader just as
      // reading waits for a writer.
      const ChildReport report = InChild([&dir, clearing] {
        Champions table(dir / "toppop.res");
        try {
          if (clearing) {
            table.ClearChampions();
          } else {
            table.PendingResult() = "00:01";
            table.SetNewChampionName("Ann");
            table.RecordChampion();
          }
        } catch (const ChampionsError& e) {
          return std::string(e.what());
        }
        return std::string("saved");
      });
      ASSERT_TRUE(report.ended) << "the save did not return within 10 s";
      // The exact message also rules out "saved", which the child returns when the save claims
      // success.
      EXPECT_EQ(report.text, "Не удалось записать файл рекордов «" + (dir / "toppop.res").string() +
                                 "»: " + c.cause + ". Он оставлен как есть." +
                                 (clearing ? "" : std::string(kResultKept)));
      EXPECT_EQ(dir.Names(), names);
      EXPECT_EQ(fs::symlink_status(dir / "toppop.res").type(), own);
      EXPECT_EQ(fs::status(dir / "toppop.res").type(), type);
    }
  }
}

// Who plays in the tests of real permissions: "nobody" when the tests run as root (who ignores
// permissions), or else the user running them, an ordinary player already.
struct Player {
  // When false, the ids are those of the current user and Become() has nothing to do.
  bool becomeNobody = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<Player> OrdinaryPlayer(std::string& why) {
  // Real permissions cannot be tested as root. Any other user is already an ordinary player and
  // needs no switch.
  if (::geteuid() != 0) {
    return Player{false, ::geteuid(), ::getegid()};
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    // Filled in only when no player is returned; callers use it as the reason for skipping.
    why = "running as root, and there is no user \"nobody\" to act as a player";
    return std::nullopt;
  }
  return Player{true, nobody->pw_uid, nobody->pw_gid};
}

// In a child process: becomes the player; false (errno set) if it cannot.
bool Become(const Player& player) {
  // The order is required: groups first, then the group id and the user id last, because once root
  // is given up the groups can no longer be changed. All three user ids are set, so there is no
  // way back, and this may only run in a child.
  return !player.becomeNobody ||
         (::setgroups(0, nullptr) == 0 && ::setresgid(player.gid, player.gid, player.gid) == 0 &&
          ::setresuid(player.uid, player.uid, player.uid) == 0);
}

// A player who may write toppop.res but not create files in its directory (or, in a sticky
// directory, not replace another user's file there) saves into the file itself.
TEST(SaveChampions, APlayerWhoMayWriteOnlyTheFileSavesIntoIt) {
  std::string why;
  const std::optional<Player> player = OrdinaryPlayer(why);
  if (!player) {
    GTEST_SKIP() << why;
  }
  for (const bool sticky : {false, true}) {
    SCOPED_TRACE(sticky ? "a sticky directory" : "a directory the player may not write");
    // When the player owns the file the sticky bit does not stop a replacement, so this round
    // needs root to own it.
    if (sticky && !player->becomeNobody) {
      std::printf("skipped the sticky directory: it needs a file of another user (root)\n");
      continue;
    }
    TempDir dir;
    // Lets another user pass through to "game"; a private temporary directory would stop "nobody"
    // before the case begins.
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::create_directory(dir / "game");
    const fs::path file = dir / "game" / "toppop.res";
    WriteBytes(file, FileOf(Ranked(3)));
    // Everyone may write the file, so only the directory stands in the way: in one round no new
    // file can be created, in the other the rename over another user's file is refused.
    fs::permissions(file, fs::perms(0666));
    // Owned by root when the player is "nobody"; else by the player, who then may not write it.
    fs::permissions(dir / "game", fs::perms(sticky ? 01777 : player->becomeNobody ? 0755 : 0555));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Nothing is caught inside. InChild() turns an exception into "exception: ..." text, which
    // then differs from "saved".
    const ChildReport report = InChild([&file, &player] {
      if (!Become(*player)) {
        return std::string("skip: ") + std::strerror(errno);
      }
      Champions table(file);
      table.LoadChampions();
      table.PendingResult() = "00:01";
      table.SetNewChampionName("Ann");
      table.RecordChampion();
      return std::string("saved");
    });
    // Done before the assertions, which may leave the function: in a directory without write
    // permission its owner could not remove the file during clean-up.
    fs::permissions(dir / "game", fs::perms(0755));
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    if (report.text.rfind("skip: ", 0) == 0) {
      GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
    }
    EXPECT_EQ(report.text, "saved");
    Pairs expected = Ranked(3);
    expected.insert(expected.begin(), {"Ann", "00:01"});
    EXPECT_EQ(ReadBytes(file), FileOf(expected));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The inode and the owner must both be unchanged. A replacement made by the player would
    // belong to the player and lock out others who share the file.
    EXPECT_EQ(info.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(info.st_uid, before.st_uid);
    EXPECT_EQ(TempDir::NamesIn(dir / "game"), std::set<std::string>{"toppop.res"});
  }
}

// As an ordinary player, in a directory of the player's own (so that the file could be
// replaced by a rename): a file the player may not read, or may not write, is never written over
// or replaced, and the message names it by its full path although the game names it
// "toppop.res".
TEST(SaveChampions, AFileThePlayerMayNotReadOrWriteIsNeverWrittenOver) {
  std::string why;
  const std::optional<Player> player = OrdinaryPlayer(why);
  if (!player) {
    GTEST_SKIP() << why;
  }
  struct Case {
    const char* name;
    fs::perms mode;
    // The child adds "|" and the entry count to a message, but a successful load gives just the
    // count, hence "3" for the file that can be read.
    const char* load;    // the message at start-up, or the table loaded
    const char* saving;  // the message of a record and of a clear
  };
  const Case cases[] = {
      {"write only (0200)", fs::perms(0200),
       "Не удалось прочитать файл рекордов «%F»: нет права читать этот файл.|0",
       "Не удалось прочитать файл рекордов «%F»: нет права читать этот файл. В файл ничего не "
       "записано, чтобы не потерять чемпионов, которые в нём есть."},
      {"read only (0444)", fs::perms(0444), "3",
       "Не удалось записать файл рекордов «%F»: нет права записывать в этот файл. Прежний файл "
       "рекордов не изменён."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path game = dir / "game";
    fs::create_directory(game);
    // Giving the directory to the player means a rename over the file would be allowed. The store
    // has to hold back because of the file's own permissions, not because the system stops it.
    ASSERT_EQ(::chown(game.c_str(), player->uid, player->gid), 0);
    const fs::path file = game / "toppop.res";
    const std::string old = FileOf(Ranked(3));
    WriteBytes(file, old);
    ASSERT_EQ(::chown(file.c_str(), player->uid, player->gid), 0);
    // Set last, since with either mode an ordinary user could no longer do all of the preparation
    // above.
    fs::permissions(file, c.mode);
    const ino_t inode = InodeOf(file);
    const ChildReport report = InChild([&game, &player] {
      // The directory is entered after the switch of user, so that the table can use its relative
      // default name as the game does. If either step fails, errno tells why in the "skip: " text.
      if (!Become(*player) || ::chdir(game.c_str()) != 0) {
        return std::string("skip: ") + std::strerror(errno);
      }
      Champions table;
      std::string text;
      try {
        table.LoadChampions();
        text = std::to_string(table.ChampionCount());
      } catch (const ChampionsError& e) {
        text = e.what() + std::string("|") + std::to_string(table.ChampionCount());
      }
      // Both actions follow on the same table, and the failed record must not make the clear after
      // it behave differently.
      for (const bool clearing : {false, true}) {
        try {
          if (clearing) {
            table.ClearChampions();
          } else {
            table.PendingResult() = "00:01";
            table.SetNewChampionName("Ann");
            table.RecordChampion();
          }
          text += "|saved";
        } catch (const ChampionsError& e) {
          text += std::string("|") + e.what();
        }
      }
      return text;
    });
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    if (report.text.rfind("skip: ", 0) == 0) {
      GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
    }
    // Three parts joined by '|': the load, the record with its sentence about the kept result, and
    // the clear without it.
    EXPECT_EQ(report.text, WithPaths(std::string(c.load) + "|" + c.saving +
                                         std::string(kResultKept) + "|" + c.saving,
                                     file));
    // Makes the file readable again for this process, which needs it when it is not root, before
    // the bytes are compared.
    fs::permissions(file, fs::perms(0600));
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(InodeOf(file), inode) << "the file was replaced";
    EXPECT_EQ(TempDir::NamesIn(game), std::set<std::string>{"toppop.res"});
  }
}

// Two games in one directory, one after the other: each save is made on what the other saved.
TEST(TwoGames, EachSavesOnWhatTheOtherSavedAndAClearHoldsForBoth) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced whole");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf({{"Old", "00:07"}}));
    // Builds new calls for each game, so the two stores share nothing but the file.
    const auto calls = [inPlace] {
      return inPlace ? DirectoryRefusesTemporaryFile() : ChampionsFileCalls{};
    };
    Champions early(Store(file, calls()));  // started first
    Champions late(Store(file, calls()));
    // Both load before either saves, so each one's table shows just "Old" and knows nothing of the
    // other's result.
    early.LoadChampions();
    late.LoadChampions();

    late.PendingResult() = "00:02";
    late.SetNewChampionName("Альфа");
    EXPECT_EQ(late.RecordChampion(), Recorded::Entered);
    early.PendingResult() = "00:05";
    early.SetNewChampionName("Бета");
    // "Early" has never seen the entry at "00:02". It reaches the file only because the save reads
    // the file again and puts its own result into what it finds there.
    EXPECT_EQ(early.RecordChampion(), Recorded::Entered);
    const Pairs both = {
        {"\xC0\xEB\xFC\xF4\xE0", "00:02"}, {"\xC1\xE5\xF2\xE0", "00:05"}, {"Old", "00:07"}};
    EXPECT_EQ(ReadBytes(file), FileOf(both));
    EXPECT_EQ(TableOf(early), both) << "the table shows what was written";

    // Clears a file that now holds an entry of the other game, while that game still shows all
    // three in memory.
    late.ClearChampions();
    early.PendingResult() = "00:09";
    early.SetNewChampionName("Gamma");
    EXPECT_EQ(early.RecordChampion(), Recorded::Entered);
    // A save that merged its whole table into the file, and not just the new result, would bring
    // the three cleared entries back.
    EXPECT_EQ(ReadBytes(file), FileOf({{"Gamma", "00:09"}})) << "the cleared ones came back";
    EXPECT_EQ(TableOf(early), (Pairs{{"Gamma", "00:09"}}));
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
  }
}

// While one game asked for a name, another filled the table with ten faster times: the slower
// result is not a champion any more, and the table shows what the file holds.
TEST(TwoGames, AResultPushedOutMeanwhileIsNotRecorded) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf({{"Old", "00:30"}}));
  Champions slow(file);
  slow.LoadChampions();
  slow.PendingResult() = "00:20";
  // True against the single entry known so far; the file changes only after this check.
  ASSERT_TRUE(slow.CheckResult());
  WriteBytes(file, FileOf(Ranked(10)));  // what the other game saved meanwhile
  slow.SetNewChampionName("Slow");
  // The outcome differs from TooSlow because the game's own table had room, so the player was
  // asked for a name and has to be told what happened.
  EXPECT_EQ(slow.RecordChampion(), Recorded::PushedOut);
  EXPECT_EQ(ReadBytes(file), FileOf(Ranked(10)));
  EXPECT_EQ(TableOf(slow), Ranked(10));
}

// The name entry waited while a second, slower game was played: its time is the one pending when
// the name is confirmed, and it is too slow for this game's own full table. That is no news from
// another game: the player saw "Это конец" for it.
TEST(RecordChampion, ATooSlowPendingResultIsToldApartFromOnePushedOut) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(10)));
  Champions table(file);
  table.LoadChampions();
  table.PendingResult() = "00:11";  // slower than the tenth
  // The own table is full and "00:11" does not beat its tenth, "00:10", so this game alone can
  // tell that the result is out.
  ASSERT_FALSE(table.CheckResult());
  table.SetNewChampionName("Late");
  EXPECT_EQ(table.RecordChampion(), Recorded::TooSlow);
  // File and table stay as they were, whatever name was set.
  EXPECT_EQ(ReadBytes(file), FileOf(Ranked(10)));
  EXPECT_EQ(TableOf(table), Ranked(10));
}

// Games that record at the same moment, half of them replacing the file and half rewriting it in
// place: every result that is among the ten best of all is in the file, ranked.
TEST(TwoGames, GamesRecordingAtOnceKeepTheTenBestOfAll) {
  constexpr int kGames = 8;
  constexpr int kResults = 5;
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, "");
  // A starting signal: the children wait in a read on this pipe, which returns 0 once every
  // writing end is closed. Each child closes its own copy first, or the children would keep each
  // other waiting.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> games;
  for (int g = 0; g < kGames; ++g) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
      ::close(go[1]);
      char byte = 0;
      int status = ::read(go[0], &byte, 1) == 0 ? 0 : 2;  // all start when the pipe closes
      try {
        // Games with odd numbers are refused a temporary file and rewrite in place, the others
        // replace the file. Both ways must respect each other, or one would write into a file the
        // other has just replaced.
        Champions table(
            Store(file, g % 2 == 1 ? DirectoryRefusesTemporaryFile() : ChampionsFileCalls{}));
        table.LoadChampions();
        for (int r = 0; r < kResults; ++r) {
          // Times spread so that the games' results interleave in rank.
          const int second = 1 + r * kGames + g;
          table.PendingResult() =
              "00:" + std::string(second < 10 ? "0" : "") + std::to_string(second);
          table.SetNewChampionName("G" + std::to_string(g));
          table.RecordChampion();
        }
      } catch (const std::exception& e) {
        // Printed by the child itself, because its exception cannot reach the parent; only the
        // exit status does.
        std::fprintf(stderr, "game %d: %s\n", g, e.what());
        status = 1;
      }
      ::_exit(status);
    }
    games.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  // Waits for all the games before the file is read, so no save is still under way.
  for (const pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game failed to record";
  }
  Pairs best;
  for (int second = 1; second <= 10; ++second) {
    // Undoes the formula above for the first ten seconds: 1 to 8 belong to G0 to G7, 9 again to G0
    // and 10 to G1.
    best.emplace_back("G" + std::to_string((second - 1) % kGames),
                      "00:" + std::string(second < 10 ? "0" : "") + std::to_string(second));
  }
  EXPECT_EQ(ReadBytes(file), FileOf(best));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
}

TEST(Cp1251, EveryByteDecodesAndEncodesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  // Covers all 256 bytes, including NUL, the control characters and 0x98, so no name from an old
  // file changes by being read and written. It does not show that the characters are the right
  // ones; the cases below do that.
  EXPECT_EQ(EncodeCp1251(DecodeCp1251(all)), all);

  struct Case {
    const char* bytes;
    const char* utf8;
  };
  // Pairs with known characters, written both ways. Byte 0x98 has no character in windows-1251 and
  // is carried as U+0098, and the line ends and byte 26 pass unchanged: removing them from names
  // is the table's work, not the conversion's.
  const Case cases[] = {
      {"\xC0\xDF\xE0\xFF", "АЯая"},
      {"\xA8\xB8", "Ёё"},
      {"\xB9", "№"},
      {"\x88", "€"},
      {"\x98", "\xC2\x98"},
      {"\x96\x97", "–—"},
      {"\xA0", "\xC2\xA0"},
      {"\xA5\xB4", "Ґґ"},
      {"\x80\x90", "Ђђ"},
      {"\xAB\xBB", "«»"},
      {"\x1a\r\n", "\x1a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(DecodeCp1251(c.bytes), c.utf8);
    EXPECT_EQ(EncodeCp1251(c.utf8), c.bytes);
  }
}

TEST(Cp1251, EveryCharacterOutsideTheCodePageBecomesAQuestionMark) {
  // Every Unicode scalar value in one string; exactly 256 of them are in the code page.
  std::string utf8;
  std::vector<char32_t> chars;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form; they are tested as malformed
    // input below.
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    chars.push_back(c);
    // Encodes by hand, from one to four bytes by range, without help from the code under test.
    // U+0410 gives 0xD0 0x90: its upper bits 0x10 go into 0xC0 and its lower six, also 0x10, into
    // 0x80.
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  const std::string bytes = EncodeCp1251(utf8);
  // Each character must give exactly one byte. Only then does byte i belong to character i in the
  // loop below, so a mismatch has to stop the test.
  ASSERT_EQ(bytes.size(), chars.size());
  std::size_t encoded = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // A '?' normally means "not in the code page", but the question mark itself is in it and must
    // be counted.
    if (bytes[i] != '?' || chars[i] == U'?') {
      ++encoded;
      // What is encoded decodes back to the same character.
      std::string one(1, bytes[i]);
      EXPECT_EQ(EncodeCp1251(DecodeCp1251(one)), one);
      // Byte 26 would end the file, so it may come only from character 26 and from no other
      // character, and character 26 may not turn into something else.
      EXPECT_EQ(static_cast<unsigned char>(bytes[i]) == 26, chars[i] == 26);
    }
  }
  // One character for each byte value. More would mean two characters falling on one byte, fewer
  // that some byte cannot be reached.
  EXPECT_EQ(encoded, 256u);
}

TEST(Cp1251, MalformedUtf8BecomesOneQuestionMarkPerByte) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  // The bad forms are a stray byte, a character cut off at the end, an overlong form, a surrogate
  // and a value above U+10FFFF. Each bad byte is replaced singly, so decoding picks up again at
  // the next byte: after a stray 0x80, the pair 0xD0 0x90 is still read as "А", byte 0xC0.
  const Case cases[] = {
      {"\xFF", "?"},
      {"a\xC3", "a?"},
      {"\xC0\xAF", "??"},
      {"\xED\xA0\x80", "???"},
      {"\xF4\x90\x80\x80", "????"},
      {"\x80\xD0\x90", "?\xC0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(EncodeCp1251(c.utf8), c.bytes);
  }
}

}  // namespace
}  // namespace fifteen
