// The champions table on its file: loading, judging and ranking a result, the file after
// recording and clearing, what loading says of a name it cannot read, and two games one after
// the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "champions/champions.h"
#include "champions/format.h"
#include "fixtures/champions_tables.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;
using namespace ::fifteen::testing;

TEST(LoadChampions, MissingFileIsCreatedEmptyInTheWorkingDirectory) {
  TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  Champions table;
  table.PendingResult() = "01:00";
  EXPECT_EQ(table.LoadChampions(), kDone);
  fs::current_path(before);
  EXPECT_EQ(table.ChampionCount(), 0);
  EXPECT_EQ(table.PendingResult(), "01:00") << "loading must not touch the pending result";
  ASSERT_TRUE(fs::is_regular_file(dir / "toppop.res"));
  EXPECT_EQ(fs::file_size(dir / "toppop.res"), 0u);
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
    const std::set<std::string> names = dir.Names();
    InDirectory(dir.Path(), [&] {
      Champions table(c.file);
      EXPECT_EQ(table.LoadChampions().Text(), Expected(c.message, dir / c.file));
      EXPECT_EQ(table.ChampionCount(), 0);
    });
    EXPECT_EQ(dir.Names(), names) << "loading changed the directory";
  }
}

TEST(LoadChampions, LoadingAgainStartsFromAnEmptyTable) {
  TempDir dir;
  WriteBytes(dir / "toppop.res", FileOf(Ranked(5)));
  Champions table(dir / "toppop.res");
  EXPECT_EQ(table.LoadChampions(), kDone);
  WriteBytes(dir / "toppop.res", FileOf(Ranked(2)));
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_EQ(TableOf(table), Ranked(2));
}

TEST(CheckResult, FewerThanTenAlwaysEnterAFullTableOnlyWhenStrictlyFaster) {
  struct Case {
    const char* name;
    Pairs table;
    const char* pending;
    bool enters;
  };
  // The tenth time of the full table is "00:10", so an equal time stays out and "00:09" enters.
  // The byte 0xC0 must rank after every digit; compared as a signed char it would be negative,
  // count as faster than '0' and enter.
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
  // Index 8 lies between "00:08" and the old "00:09", so the new entry becomes ninth, above its
  // equal. That makes eleven entries, and the pop below drops "00:10".
  fullFaster.insert(fullFaster.begin() + 8, {"New", "00:09"});
  fullFaster.pop_back();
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
    // Both are emptied even in the last case, where the result was too slow and the table did not
    // change.
    EXPECT_EQ(t.table.PendingResult(), "");
    EXPECT_EQ(t.table.NewChampionName(), "");
  }
}

TEST(RecordChampion, FileHoldsTwoLinesPerEntryInRankOrderAndReadsBackTheSame) {
  for (const int count : {0, 3, 9, 10}) {
    SCOPED_TRACE(count);
    LoadedTable t(Ranked(count));
    t.table.PendingResult() = "00:05";
    t.table.SetNewChampionName("Вася");
    EXPECT_EQ(t.table.RecordChampion(), Recorded::Entered);

    Pairs expected = Ranked(count);
    expected.insert(expected.begin() + (count < 5 ? count : 4), {"\xC2\xE0\xF1\xFF", "00:05"});
    if (expected.size() > 10) {
      expected.pop_back();
    }
    EXPECT_EQ(TableOf(t.table), expected);
    const std::string bytes = ReadBytes(t.dir / "toppop.res");
    EXPECT_EQ(bytes, FileOf(expected));
    std::size_t lineEnds = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
      ++lineEnds;
    }
    EXPECT_EQ(lineEnds, 2 * expected.size());

    Champions again(t.dir / "toppop.res");
    EXPECT_EQ(again.LoadChampions(), kDone);
    EXPECT_EQ(TableOf(again), expected);
    EXPECT_EQ(t.dir.Names(), std::set<std::string>{"toppop.res"}) << "a temporary file was left";
  }
}

TEST(SetNewChampionName, NamesThatWouldBreakTheFileReadBackAsTheSameTable) {
  struct Case {
    const char* name;
    std::string typed;  // UTF-8
    std::string kept;   // windows-1251
  };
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
    EXPECT_EQ(t.table.NewChampionName(), c.kept);
    EXPECT_EQ(t.table.RecordChampion().outcome, kDone);
    Champions again(t.dir / "toppop.res");
    EXPECT_EQ(again.LoadChampions(), kDone);
    EXPECT_EQ(TableOf(again), (Pairs{{c.kept, "00:30"}, {"Old", "01:00"}}));
  }
}

TEST(ClearChampions, LeavesAnEmptyFileAndKeepsThePendingResult) {
  LoadedTable t(Ranked(10));
  fs::permissions(t.dir / "toppop.res", fs::perms(0640));
  t.table.PendingResult() = "00:07";
  t.table.SetNewChampionName("Ann");
  EXPECT_EQ(t.table.ClearChampions(), kDone);
  EXPECT_EQ(TableOf(t.table), Pairs{});
  EXPECT_EQ(t.table.PendingResult(), "00:07");
  EXPECT_EQ(t.table.NewChampionName(), "Ann");
  EXPECT_EQ(fs::file_size(t.dir / "toppop.res"), 0u);
  EXPECT_EQ(fs::status(t.dir / "toppop.res").permissions(), fs::perms(0640));
  EXPECT_EQ(t.dir.Names(), std::set<std::string>{"toppop.res"});
  Champions again(t.dir / "toppop.res");
  EXPECT_EQ(again.LoadChampions(), kDone);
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
    fs::create_symlink("../scores/best.res", dir / "game" / "toppop.res");
    Champions table(dir / "game" / "toppop.res");
    EXPECT_EQ(table.LoadChampions(), kDone);
    table.PendingResult() = "00:01";
    table.SetNewChampionName("Ann");
    EXPECT_EQ(table.RecordChampion().outcome, kDone);
    ASSERT_TRUE(fs::is_symlink(dir / "game" / "toppop.res"));
    EXPECT_EQ(fs::read_symlink(dir / "game" / "toppop.res"), "../scores/best.res");
    Pairs expected = dangling ? Pairs{} : Ranked(2);
    expected.insert(expected.begin(), {"Ann", "00:01"});
    EXPECT_EQ(ReadBytes(dir / "scores" / "best.res"), FileOf(expected));
    EXPECT_EQ(TempDir::NamesIn(dir / "scores"), std::set<std::string>{"best.res"});
    EXPECT_EQ(TempDir::NamesIn(dir / "game"), std::set<std::string>{"toppop.res"});
  }
}

// While one game asked for a name, another filled the table with ten faster times: the slower
// result is not a champion any more, and the table shows what the file holds.
TEST(TwoGames, AResultPushedOutMeanwhileIsNotRecorded) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf({{"Old", "00:30"}}));
  Champions slow(file);
  EXPECT_EQ(slow.LoadChampions(), kDone);
  slow.PendingResult() = "00:20";
  ASSERT_TRUE(slow.CheckResult());
  WriteBytes(file, FileOf(Ranked(10)));  // what the other game saved meanwhile
  slow.SetNewChampionName("Slow");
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
  EXPECT_EQ(table.LoadChampions(), kDone);
  table.PendingResult() = "00:11";  // slower than the tenth
  ASSERT_FALSE(table.CheckResult());
  table.SetNewChampionName("Late");
  EXPECT_EQ(table.RecordChampion(), Recorded::TooSlow);
  EXPECT_EQ(ReadBytes(file), FileOf(Ranked(10)));
  EXPECT_EQ(TableOf(table), Ranked(10));
}

}  // namespace
}  // namespace fifteen
