// What the six windows do on their events, with a front end that only records what it was asked:
// the rules both editions share, each seen without Qt or a browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "champions/champions.h"
#include "champions/cp1251.h"
#include "fixtures/board_text.h"
#include "fixtures/fake_store.h"
#include "fixtures/recording_front_end.h"
#include "flows/flows.h"
#include "puzzle/game.h"

namespace fifteen {
namespace {

using Log = std::vector<std::string>;
using testing::BoardFromText;
using testing::FakeStore;

// The blank is at place 15 and tile 15 at place 16, so pressing button 16 slides the tile left and
// completes the order.
constexpr char kOneMoveFromSolved[] = " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15";

// Drives the flows directly, with no windows or event loop. Each test calls a handler as an event
// would, then compares the front end's log, which keeps requests in the order they were made, so
// most expectations here check order as well as content.
class WindowFlows : public ::testing::Test {
 protected:
  // Judging a finished game presses Button17 through the front end, not through a direct call. The
  // hook passes that press back to the flows; without it the log would stop at "Button17 clicked"
  // and Form6 would never be asked for. It runs only later, when flows, the last member, is
  // already built.
  WindowFlows() {
    front.button17Click = [this] { flows.Button17Click(); };
  }

  // A timed game of one minute solved by the last move; the next tick judges it.
  void SolveTimedGame() {
    // Entry 0 of the list is one minute; the clock starts at 0 seconds and the move below does not
    // advance it.
    flows.Form4Button1Click(true, 0);
    game.LayBoard(BoardFromText(kOneMoveFromSolved));
    game.ButtonClick(16);
    ASSERT_TRUE(game.State().GameOver);
  }
  // The result of SolveTimedGame judged: it enters an empty table, and the name is asked for.
  void JudgeIntoNameEntry() {
    SolveTimedGame();
    flows.Timer2Timer();
    ASSERT_TRUE(front.main.FormVisible(FormId::Form6));
    // Drops the entries of the set-up, so that a test compares only what follows the name entry's
    // opening.
    front.log.clear();
  }

  // The order of these members matters. The store reference is taken before the pointer moves into
  // the table, and stays valid because the move hands over ownership without moving the object.
  // Game and Flows keep working with the members above them, so they are built last and destroyed
  // first.
  std::unique_ptr<FakeStore> made_ = std::make_unique<FakeStore>();
  FakeStore& store = *made_;
  Champions table{std::move(made_)};
  testing::RecordingFrontEnd front;
  // The random source gives 7 every time, which makes shuffles repeatable.
  Game game{front, table, [] { return 7u; }};
  Flows flows{front, game, table};
};

// The help key has no file of its own: it reuses the one the last menu item opened, asking for
// topic 1 where the item asked for topic 0. Before any item it must ask for nothing.
TEST_F(WindowFlows, F1DoesNothingBeforeAHelpItemThenAsksForTopicOneOfTheLastChosen) {
  flows.Button1Help();
  EXPECT_EQ(front.log, Log{}) << "no help file chosen yet";
  struct Case {
    void (Flows::*item)();
    const char* file;
  };
  // The file numbers do not follow the item numbers: N6 comes first, then N5.
  const Case cases[] = {{&Flows::N6Click, "help_1.hlp"},
                        {&Flows::N5Click, "help_2.hlp"},
                        {&Flows::N9Click, "help_3.hlp"},
                        {&Flows::N11Click, "help_4.hlp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    front.log.clear();
    (flows.*c.item)();
    flows.Button1Help();
    EXPECT_EQ(front.log, (Log{std::string("help ") + c.file + " topic 0",
                              std::string("help ") + c.file + " topic 1"}));
    EXPECT_EQ(flows.HelpFile(), c.file);
  }
}

TEST_F(WindowFlows, TheStoresNoticeIsToldOnceAtStartUp) {
  store.notice = "Блокировка файлов здесь не работает.";
  flows.FormCreate();
  ASSERT_EQ(front.boxes.size(), 1u);
  EXPECT_EQ(front.boxes[0].title, "Ошибка");
  EXPECT_EQ(front.boxes[0].text, "Блокировка файлов здесь не работает.");
  EXPECT_EQ(front.boxes[0].over, FormId::Form1);
  // The first read comes before the box, so the notice is picked up only after the store has been
  // used.
  EXPECT_EQ(front.log.front(), "store call: first read");
  flows.TellNotice(FormId::Form1);
  EXPECT_EQ(front.boxes.size(), 1u) << "nothing new to tell";
}

TEST_F(WindowFlows, AReadRefusedWhileJudgingIsToldAfterTheJudgingTick) {
  flows.FormCreate();
  SolveTimedGame();
  // Set after FormCreate, so that the read made by the judging tick fails and not the one at
  // start-up.
  store.failure = "Не удалось прочитать файл рекордов: отказано.";
  front.log.clear();
  flows.Timer2Timer();
  ASSERT_EQ(front.boxes.size(), 1u);
  EXPECT_EQ(front.boxes[0].text, "Не удалось прочитать файл рекордов: отказано.");
  EXPECT_EQ(front.boxes[0].over, FormId::Form1);
  // Only the last four entries matter here: the box must come after Form6 is shown, not between
  // the steps that open it.
  const Log tail(front.log.end() - 4, front.log.end());
  EXPECT_EQ(tail, (Log{"Button17 clicked", "hide Form1", "show Form6",
                       "box Ошибка over Form1: Не удалось прочитать файл рекордов: отказано."}))
      << "judged by the table as last read, and told after the name entry opened";
  flows.Timer2Timer();
  EXPECT_EQ(front.boxes.size(), 1u) << "told once";
}

// While the judging read is held, further ticks are dropped, not queued: three ticks leave the
// clock at 0, and releasing the read brings it to 1, not 3. Button17 is likewise pressed once.
TEST_F(WindowFlows, TheJudgingTickWaitsForACallUnderWayAndLaterTicksWaitWithIt) {
  SolveTimedGame();
  front.holdStoreCalls = true;
  front.log.clear();
  for (int tick = 0; tick < 3; ++tick) {
    flows.Timer2Timer();
  }
  EXPECT_EQ(front.log, Log{"store call: read"}) << "one judging call, the other ticks wait";
  EXPECT_EQ(game.State().Clock.Seconds, 0);
  front.RunHeldStoreCalls();
  EXPECT_EQ(game.State().Clock.Seconds, 1) << "only the judging tick counts";
  EXPECT_EQ(std::count(front.log.begin(), front.log.end(), "Button17 clicked"), 1);
}

TEST_F(WindowFlows, TheConfirmedNameIsRecordedAfterTheMainWindowIsBackAndItsOutcomeTold) {
  // Form6 is closed and emptied and Form1 is usable again before the save is asked for, so a box
  // about the outcome always has Form1 to stand over.
  const Log before = {"hide Form6",  "Form6.Edit1 = \"\"", "Form6.Button1 disabled", "enable Form1",
                      "raise Form1", "Button17 disabled",  "store call: change"};
  struct Case {
    const char* name;
    ChampionList meanwhile;  // what another game stored while the name was typed; {} none
    int refusals;
    Log boxes;
  };
  // The game is solved at 0 seconds and the judging tick makes it 00:01, so ten entries at 00:00
  // leave it in eleventh place, outside the table.
  const ChampionList tenFaster(10, ChampionEntry{"Q", "00:00"});
  const Case cases[] = {
      {"entered", {}, 0, {}},
      {"pushed out by ten faster times",
       tenFaster,
       0,
       {"box Чемпионы over Form1: Пока вводилось имя, в таблицу чемпионов записали десять "
        "времён лучше этого."}},
      {"the file refused", {}, 1, {"box Ошибка over Form1: " + store.refusal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.stored = ChampionList{};
    JudgeIntoNameEntry();
    front.main.forms[FormId::Form2] = true;  // the champions window is open behind
    // Changed after the judging and before the name is confirmed: the result qualified against an
    // empty table, and the save has to decide again by what the file holds now.
    store.stored = c.meanwhile;
    store.refuseUpdates = c.refusals;
    flows.Form6Edit1Change("Оля");
    flows.Form6Button1Click("Оля");
    Log expected = {"Form6.Button1 enabled"};
    expected.insert(expected.end(), before.begin(), before.end());
    // Stops the test before the slice and the indexing below could run past the end of the log.
    ASSERT_EQ(front.log.size(), expected.size() + c.boxes.size());
    EXPECT_EQ(Log(front.log.begin(), front.log.begin() + static_cast<long>(expected.size())),
              expected);
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      // The box begins with what failed; the table adds what became of the result.
      EXPECT_EQ(front.log[expected.size() + i].rfind(c.boxes[i], 0), 0u)
          << front.log[expected.size() + i];
    }
    // The result reaches the table only if nobody filled it meanwhile and the store accepted the
    // change. Otherwise the grid is compared with the table's own first name, decoded because the
    // table keeps names in CP1251 and the grid in UTF-8.
    const bool entered = c.meanwhile.empty() && c.refusals == 0;
    EXPECT_EQ(front.grid[1][1], entered ? "Оля" : DecodeCp1251(table.ChampionNames()[1]))
        << "the open champions window shows the table as it now is";
    if (entered) {
      EXPECT_EQ(store.stored, (ChampionList{{EncodeCp1251("Оля"), "00:01"}}));
    }
    front.boxes.clear();
    // The cases share one fixture, so the next one must again start with the champions window
    // closed.
    front.main.forms[FormId::Form2] = false;
  }
}

// Leaving always goes through a change call on the store, even with nothing pending, and "end" is
// logged only once that call has run. A result that fails again is named in a box before the end,
// which gives three log entries instead of two.
TEST_F(WindowFlows, TheEndWaitsForTheFileTriesAFailedSaveOnceMoreAndNamesWhatIsLost) {
  struct Case {
    const char* name;
    bool lost;
  };
  for (const Case& c : {Case{"nothing pending", false}, Case{"a result lost", true}}) {
    SCOPED_TRACE(c.name);
    if (c.lost) {
      table.PendingResult() = "01:00";
      table.SetNewChampionName("Оля");
      store.refuseUpdates = 1;
      EXPECT_TRUE(table.RecordChampion().outcome.Failed());
      // The first refusal was used up by the save above; this one meets the retry made on the way
      // out.
      store.refuseUpdates = 1;
    }
    // Starts a timed game, so that there is a running clock for N3Click to stop.
    flows.Form4Button1Click(true, 0);
    front.log.clear();
    front.holdStoreCalls = true;  // a call on the file is under way
    flows.N3Click();
    EXPECT_FALSE(game.State().Clock.Timer2.Enabled) << "the clock stops at once";
    EXPECT_EQ(front.log, Log{"store call: change"}) << "the end waits for the file";
    front.RunHeldStoreCalls();
    ASSERT_EQ(front.log.size(), c.lost ? 3u : 2u);
    if (c.lost) {
      EXPECT_EQ(front.log[1].rfind("box Ошибка over Form1: Результат «Оля» (01:00) не удалось "
                                   "записать в файл /home/player/toppop.res",
                                   0),
                0u)
          << front.log[1];
    }
    EXPECT_EQ(front.log.back(), "end");
  }
}

TEST_F(WindowFlows, AFileChangedByAnotherGameIsReadAgainAndShownInAnOpenChampionsWindow) {
  flows.FormCreate();
  // Written straight into the store, as another game would, so the table knows nothing of it until
  // StoreChanged reads again.
  store.stored = testing::Entries(1);
  front.main.forms[FormId::Form2] = true;
  flows.StoreChanged();
  EXPECT_EQ(front.grid[1][1], "P1");
  store.failure = "Не удалось открыть файл рекордов.";
  flows.StoreChanged();
  ASSERT_EQ(front.boxes.size(), 1u);
  EXPECT_EQ(front.boxes[0].text, "Не удалось открыть файл рекордов.");
}

// Only an empty field disables the button; the text is not trimmed first.
TEST_F(WindowFlows, TheNameEntryButtonFollowsTheField) {
  flows.Form6Edit1Change(" ");
  flows.Form6Edit1Change("");
  EXPECT_EQ(front.log, (Log{"Form6.Button1 enabled", "Form6.Button1 disabled"}))
      << "a blank is a name";
}

TEST_F(WindowFlows, ClearingEmptiesTheGridOrKeepsTheQuestionOpenWhenTheFileRefuses) {
  store.stored = testing::Entries(2);
  flows.FormCreate();
  // One refusal only: the first click fails and leaves Form3 open with both champions kept, and
  // the second click, with nothing else changed, succeeds.
  store.refuseUpdates = 1;
  front.log.clear();
  flows.Form3Button1Click();
  EXPECT_EQ(front.log, (Log{"store call: change", "box Ошибка over Form3: " + store.refusal}));
  EXPECT_EQ(table.ChampionCount(), 2);

  front.log.clear();
  flows.Form3Button1Click();
  EXPECT_EQ(front.log, (Log{"store call: change", "hide Form3"}));
  EXPECT_EQ(front.grid[0][1], "Имя чемпиона");
  // Clearing keeps the place numbers 1 to 10 in the first column and blanks the names and times
  // beside them.
  for (std::size_t place = 1; place <= 10; ++place) {
    EXPECT_EQ(front.grid[place][0], std::to_string(place));
    EXPECT_EQ(front.grid[place][1], "");
    EXPECT_EQ(front.grid[place][2], "");
  }
  front.log.clear();
  flows.Form3Button2Click();
  // Declining closes the question without any call on the store.
  EXPECT_EQ(front.log, Log{"hide Form3"});
}

// A front end that let a command through while a call on the file waits: the table refuses it,
// and the box says so in Russian, not in the table's internal English.
TEST_F(WindowFlows, ACommandLetThroughWhileACallWaitsIsToldInRussian) {
  store.stored = testing::Entries(2);
  flows.FormCreate();
  front.log.clear();
  // The hook fires while the store is serving the read below, so the clear arrives when the table
  // is already busy. The outer read must still finish with kDone and the stored entries must
  // survive.
  store.before = [this] {
    store.before = nullptr;
    flows.Form3Button1Click();  // inside the read below, as a front end without a hold would
  };
  EXPECT_EQ(table.ReadChampions(), kDone);
  EXPECT_EQ(front.log,
            (Log{"store call: change", "box Ошибка over Form3: " + std::string(kGameFaultText)}));
  EXPECT_EQ(store.stored, testing::Entries(2));
}

// The champions window opened while a call on the file is under way (a front end that lets the
// opening through) shows the table as last read: it neither reads nor tells the table's refusal.
TEST_F(WindowFlows, TheChampionsWindowOpenedWhileACallWaitsShowsTheTableAsLastRead) {
  store.stored = testing::Entries(1);
  flows.FormCreate();
  store.before = [this] {
    store.before = nullptr;
    flows.Form2Show();
  };
  EXPECT_EQ(table.ReadChampions(), kDone);
  EXPECT_EQ(front.boxes.size(), 0u);
  // P1 comes from the read at start-up, since the one under way has not delivered yet when the
  // window fills its grid.
  EXPECT_EQ(front.grid[1][1], "P1");
}

TEST_F(WindowFlows, TheChampionsWindowReadsTheFileAsItOpensAndTellsAFailureOnceOpen) {
  flows.FormCreate();
  store.stored = testing::Entries(1);
  flows.Form2Show();
  EXPECT_EQ(front.grid[1][1], "P1") << "read again as it opens";
  store.failure = "Не удалось открыть файл рекордов.";
  flows.Form2Show();
  ASSERT_EQ(front.boxes.size(), 1u);
  EXPECT_EQ(front.boxes[0].over, FormId::Form2);
  // The box is marked to wait until the window is open, because the failure is found while Form2
  // is still being shown.
  EXPECT_TRUE(front.boxes[0].afterOpening);
  EXPECT_EQ(front.grid[1][1], "P1") << "the table as last read";

  front.log.clear();
  flows.Form2Button1Click();
  flows.Form2Button2Click();
  // The first two entries come from Button1, which raises the main window before hiding its own;
  // the last comes from Button2, which leaves Form2 open under the question.
  EXPECT_EQ(front.log, (Log{"raise Form1", "hide Form2", "raise Form3"}));
}

// True stands for the choice of the champions list, false for going back to the game. Form1 is
// raised first in both cases, and the list is checked again at the end so the next opening does
// not inherit the last answer.
TEST_F(WindowFlows, TheTooSlowWindowGoesWhereThePlayerChoseAndOffersTheListAgain) {
  flows.Form5Button1Click(true);
  EXPECT_EQ(front.log,
            (Log{"raise Form1", "hide Form5", "raise Form2", "Form5.RadioButton1 checked"}));
  front.log.clear();
  flows.Form5Button1Click(false);
  EXPECT_EQ(front.log,
            (Log{"raise Form1", "hide Form5", "raise Form1", "Form5.RadioButton1 checked"}));
}

// Entry 0 is chosen again whenever the list is shown; hiding it leaves the entry alone.
TEST_F(WindowFlows, TheSettingsListAppearsWithOneMinuteChosen) {
  flows.Form4RadioButton2Click();
  flows.Form4RadioButton1Click();
  EXPECT_EQ(front.log,
            (Log{"Form4.ComboBox1 shown", "Form4.ComboBox1 entry 0", "Form4.ComboBox1 hidden"}));
}

}  // namespace
}  // namespace fifteen
