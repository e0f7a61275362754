// The champions table as the game uses it, over a store of the test's own: what it judges by,
// what it says when the file cannot be written, what it keeps for the next save and for the
// end of the game, and what it passes on from the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "champions/champions.h"
#include "fixtures/champions_tables.h"
#include "fixtures/fake_store.h"

namespace fifteen {
namespace {

using testing::Entries;
using testing::FakeStore;
using testing::kResultKept;

class Table : public ::testing::Test {
 protected:
  FakeStore& store() { return store_; }

  // The name confirmed for a pending time.
  Recording Confirm(const std::string& name, const std::string& time) {
    table.PendingResult() = time;
    table.SetNewChampionName(name);
    return table.RecordChampion();
  }

  // What became of a record that went well.
  Recorded Record(const std::string& name, const std::string& time) {
    const Recording recording = Confirm(name, time);
    EXPECT_EQ(recording.outcome, kDone);
    return recording.recorded;
  }

  // The message of a record that fails; empty when it does not.
  std::string FailedRecord(const std::string& name, const std::string& time) {
    return std::string(Confirm(name, time).outcome.Text());
  }

  ChampionList Shown() const {
    ChampionList list;
    for (std::size_t i = 1; i <= table.ChampionCount(); ++i) {
      list.push_back({table.ChampionNames()[i], table.ChampionTimes()[i]});
    }
    return list;
  }

  // The table owns its store; the test keeps its way in.
  std::unique_ptr<FakeStore> made_ = std::make_unique<FakeStore>();
  FakeStore& store_ = *made_;
  Champions table{std::move(made_)};
};

TEST_F(Table, AFailedSaveSaysTheResultIsKeptOnlyWhenItEnteredTheTable) {
  struct Case {
    const char* name;
    bool earlierWaits;  // an earlier result of this game failed to save and waits
    const char* time;   // the file holds ten, the tenth at 00:40
    bool kept;
  };
  const Case cases[] = {
      {"faster than the tenth", false, "00:39", true},
      {"too slow", false, "00:50", false},
      {"too slow, an earlier result waiting", true, "00:50", false},
      {"faster, an earlier result waiting", true, "00:38", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().stored = Entries(10);
    EXPECT_EQ(table.LoadChampions(), kDone);
    if (c.earlierWaits) {
      store().refuseUpdates = 1;
      EXPECT_NE(FailedRecord("A", "00:20"), "");
    }
    store().refuseUpdates = 1;
    const std::string message = FailedRecord("Оля", c.time);
    EXPECT_EQ(message, store().refusal + std::string(c.kept ? kResultKept : ""));
    EXPECT_EQ(table.Unsaved().size(), (c.earlierWaits ? 1u : 0u) + (c.kept ? 1u : 0u));
    EXPECT_EQ(table.ClearChampions(), kDone);
  }
}

TEST_F(Table, AClearedResultNeverComesBackWithTheNextRecord) {
  store().refuseUpdates = 1;
  EXPECT_NE(FailedRecord("Оля", "01:00"), "");
  EXPECT_EQ(table.ClearChampions(), kDone);
  EXPECT_EQ(Record("Ян", "02:00"), Recorded::Entered);
  EXPECT_EQ(store().stored, (ChampionList{{"\xDF\xED", "02:00"}}));
  EXPECT_EQ(Shown(), store().stored);
}

TEST_F(Table, AResultThatFailedGoesIntoTheFileWithTheNextSave) {
  store().stored = Entries(2);
  EXPECT_EQ(table.LoadChampions(), kDone);
  store().refuseUpdates = 1;
  EXPECT_NE(FailedRecord("A", "00:20"), "");
  EXPECT_EQ(Record("B", "00:50"), Recorded::Entered);
  EXPECT_EQ(store().stored,
            (ChampionList{{"A", "00:20"}, Entries(2)[0], Entries(2)[1], {"B", "00:50"}}));
  EXPECT_TRUE(table.Unsaved().empty());
}

// Another copy of the game changed the file since this one last read it: the result is judged,
// and the champions are shown, by the file as it is now, with this game's unsaved results in it.
TEST_F(Table, AResultIsJudgedByTheFileAsItIsNow) {
  struct Case {
    const char* name;
    ChampionList onDisk;   // what the other copy left
    ChampionList unsaved;  // results of this game that failed to save
    const char* time;
    bool enters;
  };
  const Case cases[] = {
      {"the other copy cleared a full table", {}, {}, "00:45", true},
      {"the other copy filled the table", Entries(10), {}, "00:45", false},
      {"room on disk, filled by this game's unsaved result",
       Entries(9),
       {{"U", "00:20"}},
       "00:45",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().stored = c.unsaved.empty() ? Entries(10) : Entries(0);
    EXPECT_EQ(table.LoadChampions(), kDone);
    for (const ChampionEntry& u : c.unsaved) {
      store().refuseUpdates = 1;
      EXPECT_NE(FailedRecord(u.name, u.time), "");
    }
    store().stored = c.onDisk;
    table.PendingResult() = c.time;
    EXPECT_EQ(table.CheckResult(), c.enters);
    ChampionList expected = c.onDisk;
    for (const ChampionEntry& u : c.unsaved) {
      InsertByRank(expected, u);
    }
    EXPECT_EQ(Shown(), expected) << "the table shows what it judged by";
    EXPECT_EQ(table.TakeNotice(), "");
    EXPECT_EQ(table.ClearChampions(), kDone);
  }
}

TEST_F(Table, AReadThatFailsWhileJudgingLeavesTheTableAndIsToldOnce) {
  store().stored = Entries(10);
  EXPECT_EQ(table.LoadChampions(), kDone);
  store().failure = "Файл /home/player/toppop.res занят.";
  table.PendingResult() = "00:45";
  EXPECT_FALSE(table.CheckResult()) << "judged by the table as last read";
  EXPECT_EQ(Shown(), Entries(10));
  EXPECT_EQ(table.TakeNotice(), "Файл /home/player/toppop.res занят.");
  EXPECT_EQ(table.TakeNotice(), "");
}

TEST_F(Table, ReadingAgainKeepsTheTableWhenItFails) {
  store().stored = Entries(3);
  EXPECT_EQ(table.ReadChampions(), kDone);
  EXPECT_EQ(Shown(), Entries(3));
  store().stored = Entries(5);
  store().failure = "занят";
  EXPECT_EQ(table.ReadChampions(), ChampionsOutcome::FileError("занят"));
  EXPECT_EQ(Shown(), Entries(3));
  store().failure = "";
  EXPECT_EQ(table.ReadChampions(), kDone);
  EXPECT_EQ(Shown(), Entries(5));
}

TEST_F(Table, TheStoresNoticeIsPassedOnOnce) {
  store().notice = "Блокировка файлов здесь не работает.";
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_EQ(table.TakeNotice(), "Блокировка файлов здесь не работает.");
  EXPECT_EQ(table.TakeNotice(), "");
}

// The last chance for results that could not be saved: the game ends after this.
TEST_F(Table, BeforeTheEndUnsavedResultsAreTriedOnceMoreAndNamedWithTheFileWhenLost) {
  struct Case {
    const char* name;
    int failedRecords;
    bool lastTryFails;
    const char* said;  // empty: nothing to say
  };
  const std::string path = "/home/player/toppop.res";
  const Case cases[] = {
      {"nothing pending", 0, true, ""},
      {"the last try saves it", 1, false, ""},
      {"one result lost", 1, true,
       "Результат «Оля» (01:00) не удалось записать в файл /home/player/toppop.res, и с "
       "закрытием игры он пропадёт. "},
      {"two results lost", 2, true,
       "Результаты «Оля» (01:00), «Ян» (01:05) не удалось записать в файл "
       "/home/player/toppop.res, и с закрытием игры они пропадут. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* names[] = {"Оля", "Ян"};
    const char* times[] = {"01:00", "01:05"};
    for (int i = 0; i < c.failedRecords; ++i) {
      store().refuseUpdates = 1;
      EXPECT_NE(FailedRecord(names[i], times[i]), "");
    }
    const int updates = store().updates;
    store().refuseUpdates = c.lastTryFails ? 1 : 0;
    const std::string said = table.SaveBeforeEnd();
    EXPECT_EQ(store().updates, updates + (c.failedRecords > 0 ? 1 : 0))
        << "no file work when nothing is pending";
    if (*c.said == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(said, c.said + store().refusal);
    }
    store().refuseUpdates = 0;
    EXPECT_EQ(table.ClearChampions(), kDone);
  }
}

// The results lost at the end name the file as every message of the store does: whole, from the
// root, without "." or ".." in it.
TEST(SaveBeforeEnd, NamesTheFileByTheStoresFullPath) {
  auto made = std::make_unique<FakeStore>("./games/../toppop.res");
  FakeStore& store = *made;
  Champions table(std::move(made));
  table.PendingResult() = "01:00";
  table.SetNewChampionName("Оля");
  store.refuseUpdates = 2;
  EXPECT_TRUE(table.RecordChampion().outcome.Failed());
  const std::string said = table.SaveBeforeEnd();
  const std::string full = (std::filesystem::current_path() / "toppop.res").string();
  EXPECT_NE(said.find(" в файл " + full + ", "), std::string::npos) << said;
}

TEST_F(Table, ACallOnTheStoreWhileAnotherRunsIsRefused) {
  store().stored = Entries(1);
  store().notice = "Блокировка файлов здесь не работает.";
  bool reentered = false;
  store().before = [this, &reentered] {
    store().before = nullptr;
    EXPECT_TRUE(table.Busy());
    EXPECT_EQ(table.ReadChampions(), ChampionsOutcome::GameFault());
    EXPECT_EQ(table.TakeNotice(), "") << "told once the call has ended, not from within it";
    reentered = true;
  };
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_TRUE(reentered);
  EXPECT_FALSE(table.Busy());
  EXPECT_EQ(Shown(), Entries(1));
  EXPECT_EQ(store().loads, 1) << "the refused read reached the store";
  EXPECT_EQ(table.TakeNotice(), "Блокировка файлов здесь не работает.");
}

}  // namespace
}  // namespace fifteen
