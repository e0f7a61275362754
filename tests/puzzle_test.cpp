// The board, the moves, the finish rule, the new game and the game clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "fixtures/board_text.h"
#include "fixtures/recording_window.h"
#include "puzzle/game.h"

namespace fifteen {
namespace {

using testing::BoardFromText;
using testing::BoardToText;
using testing::RecordingResults;
using testing::RecordingWindow;

// In board texts the slash ends a row and the dot is the blank, which the grid holds as kBlank.
// The padding only lines the columns up for the reader: BoardToText writes single blanks, so a
// text like this one must go through BoardFromText before it is compared with a board.
constexpr const char* kSolved = " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14 15  .";
constexpr const char* kOneMoveFromSolved = " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15";

// A game with a window and a champions table that only record, and a clock that the test sets.
struct Fixture {
  RecordingWindow window;
  RecordingResults results;
  std::uint32_t seed = 12345;
  // The game is given the window and the results and reads the seed through this fixture, so all
  // three are declared before it. The lambda looks the seed up at each call, which lets a test
  // change it between shuffles. Because it captures this, a fixture must be used where it was
  // built and not copied.
  Game game{window, results, [this] { return seed; }};

  // A playable game on a known board.
  void Play(const char* board) {
    // NewGame comes first because a fresh Game starts with GameOver set and would ignore clicks.
    // LayBoard then replaces the shuffled board with the wanted one.
    game.NewGame();
    game.LayBoard(BoardFromText(board));
  }
  void Click(int row, int column) { game.ButtonClick(CellButtonNumber(row, column)); }
  std::string Board() const { return BoardToText(game.State().Board); }
  std::string Message() const { return window.Label(LabelId::Label99); }
  // Where an entry first stands in the window's log; the log's size if it is not there.
  std::ptrdiff_t IndexInLog(const std::string& entry) const {
    return std::find(window.log.begin(), window.log.end(), entry) - window.log.begin();
  }
};

TEST(Shuffle, GivesAPermutationWithTheBlankHiddenAndRecorded) {
  Fixture f;
  for (std::uint32_t seed : {0u, 1u, 777u, 86'399'999u}) {
    SCOPED_TRACE(seed);
    f.seed = seed;
    f.game.Shuffle();
    const GameState& s = f.game.State();
    // A sorted copy that equals 1 to 16 proves that each number occurs exactly once, with the
    // blank standing as one of the sixteen. The game's own board is left as it is.
    std::array<std::int32_t, kCells> sorted = s.Board.Cells;
    std::sort(sorted.begin(), sorted.end());
    std::array<std::int32_t, kCells> expected{};
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(sorted, expected);

    // One window serves all the seeds, so a count of one also shows that the button hidden by the
    // previous shuffle has come back.
    EXPECT_EQ(f.window.HiddenButtonCount(), 1);
    // The recorded row and column are turned into a button number because captions and visible are
    // indexed by button. Numbers run along the rows from 1: row 2, column 3 is button 7.
    const auto blank = static_cast<std::size_t>(CellButtonNumber(s.EmptyRow, s.EmptyCol));
    EXPECT_EQ(s.Board(s.EmptyRow, s.EmptyCol), kBlank);
    EXPECT_FALSE(f.window.visible[blank]);
    EXPECT_EQ(f.window.captions[blank], "16");
    for (int row = 1; row <= 4; ++row) {
      for (int column = 1; column <= 4; ++column) {
        EXPECT_EQ(f.window.captions[static_cast<std::size_t>(CellButtonNumber(row, column))],
                  std::to_string(s.Board(row, column)));
      }
    }
  }
}

TEST(Shuffle, TheSeedDecidesTheBoardAndIsTakenAfreshEveryTime) {
  Fixture f;
  f.seed = 42;
  f.game.Shuffle();
  const std::string first = f.Board();
  f.game.Shuffle();
  EXPECT_EQ(f.Board(), first);  // the clock is read again, and gave the same time
  f.seed = 43;
  f.game.Shuffle();
  EXPECT_NE(f.Board(), first);
  // std::mt19937 is the same on every standard library, so this board is fixed for good.
  f.seed = 0;
  f.game.Shuffle();
  EXPECT_EQ(f.Board(), "13 . 6 1 / 4 12 8 10 / 3 5 7 9 / 11 2 15 14");
}

TEST(Shuffle, ShowsTheBlankAsSoonAsItIsDrawnThenEveryCellInOrder) {
  Fixture f;
  std::vector<int> inOrder(16);
  std::iota(inOrder.begin(), inOrder.end(), 1);
  for (std::uint32_t seed : {0u, 9u, 86'399'999u}) {
    SCOPED_TRACE(seed);
    f.seed = seed;
    // The write log grows over the life of the window, so the writes of earlier seeds are dropped
    // before each shuffle.
    f.window.tileWrites.clear();
    f.game.Shuffle();
    const GameState& s = f.game.State();
    std::vector<int> expected{CellButtonNumber(s.EmptyRow, s.EmptyCol)};
    // Seventeen writes are expected, as the blank's button is written twice. Seed 0 puts the blank
    // in row 1, column 2, which gives 2, then 1, 2, 3 and so on to 16.
    expected.insert(expected.end(), inOrder.begin(), inOrder.end());
    EXPECT_EQ(f.window.tileWrites, expected);
  }
}

TEST(CanMove, OnlyTheFourNeighboursOfTheBlank) {
  struct Case {
    const char* name;
    int blankRow, blankCol, row, col;
    bool can;
  };
  // The last two cases are cells whose button numbers follow each other but which do not touch: 13
  // and 12, then 4 and 5. A rule that compared button numbers instead of rows and columns would
  // wrongly accept them.
  const Case cases[] = {
      {"left", 2, 2, 2, 1, true},
      {"right", 2, 2, 2, 3, true},
      {"above", 2, 2, 1, 2, true},
      {"below", 2, 2, 3, 2, true},
      {"diagonal", 2, 2, 1, 1, false},
      {"other diagonal", 2, 2, 3, 3, false},
      {"two away", 2, 2, 2, 4, false},
      {"two below", 2, 2, 4, 2, false},
      {"the blank itself", 2, 2, 2, 2, false},
      {"corner, above", 4, 4, 3, 4, true},
      {"corner, left", 4, 4, 4, 3, true},
      {"corner, across the edge", 4, 1, 3, 4, false},
      {"top edge, wrapping row", 1, 4, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    BoardGrid board = BoardFromText(kSolved);
    // The blank trades places with the tile on the wanted cell: for row 2, column 2, tile 6 goes
    // to the last corner. When the blank is wanted in that corner, the swap changes nothing.
    std::swap(board(4, 4), board(c.blankRow, c.blankCol));
    f.game.NewGame();
    // Laying a board does not apply the finish rule. The corner cases lay the solved board itself
    // and still expect the next click to be taken.
    f.game.LayBoard(board);
    f.Click(c.row, c.col);
    EXPECT_EQ(f.game.State().MoveCount, c.can ? 1 : 0);
    EXPECT_EQ(f.Message(), c.can ? "" : "Переставить нельзя !!!");
    // The board must equal the laid one exactly when the move is refused, so both outcomes are
    // checked in one line.
    EXPECT_EQ(f.game.State().Board == board, !c.can);
  }
}

TEST(Moves, AnAcceptedMoveSlidesTheTileAndCountsIt) {
  Fixture f;
  f.Play(" 1  2  3  4 /  5  6  .  8 /  9 10  7 12 / 13 14 11 15");
  // Old text is planted so that the empty message below can only come from the accepted move
  // clearing it.
  f.window.labels[LabelId::Label99] = "old message";
  f.Click(3, 3);  // 7 slides up into the blank
  EXPECT_EQ(f.Board(), "1 2 3 4 / 5 6 7 8 / 9 10 . 12 / 13 14 11 15");
  const GameState& s = f.game.State();
  EXPECT_EQ(s.EmptyRow, 3);
  EXPECT_EQ(s.EmptyCol, 3);
  EXPECT_EQ(s.MoveCount, 1);
  EXPECT_EQ(f.window.Label(LabelId::Label2), "1");
  // Both buttons of the exchange are checked: 7 was the blank and must now show its tile, 11 held
  // the tile and must now be hidden with the blank's caption.
  EXPECT_EQ(f.window.captions[7], "7");
  EXPECT_TRUE(f.window.visible[7]);
  EXPECT_EQ(f.window.captions[11], "16");
  EXPECT_FALSE(f.window.visible[11]);
  EXPECT_EQ(f.Message(), "");
  // Tiles 11 and 15 are still away from home after this move, which leaves 13 of the 15 in place.
  EXPECT_EQ(f.window.Label(LabelId::Label4), "13");

  // Back and forth: every move counts.
  f.Click(2, 3);
  f.Click(3, 3);
  EXPECT_EQ(f.game.State().MoveCount, 3);
  EXPECT_EQ(f.window.Label(LabelId::Label2), "3");
}

TEST(Moves, ARefusedMoveChangesNothingButTheMessage) {
  Fixture f;
  f.Play(kOneMoveFromSolved);
  f.Click(1, 1);
  EXPECT_EQ(f.Message(), "Переставить нельзя !!!");
  f.Click(4, 4);  // accepted: the message line is emptied first and stays empty
  EXPECT_EQ(f.Message(), "Игра закончена !!!");

  Fixture g;
  g.Play(kOneMoveFromSolved);
  g.Click(3, 4);  // diagonal to the blank
  EXPECT_EQ(g.Board(), BoardToText(BoardFromText(kOneMoveFromSolved)));
  EXPECT_EQ(g.game.State().MoveCount, 0);
  EXPECT_EQ(g.window.Label(LabelId::Label2), "0");
  EXPECT_EQ(g.Message(), "Переставить нельзя !!!");
  // Emptied by hand, or the text of the first refusal would satisfy the check after the second
  // one.
  g.window.labels[LabelId::Label99] = "";
  g.Click(3, 4);  // refused again: written again
  EXPECT_EQ(g.Message(), "Переставить нельзя !!!");
}

TEST(CountTilesInPlace, FinishRuleAcceptsOnlyTheTwoFinalBoards) {
  struct Case {
    const char* name;
    const char* board;
    int inPlace;
    bool over;
  };
  // The number of tiles in place does not decide the finish by itself: 13 ends the game when 14
  // and 15 are exchanged with the blank in the last corner, but not on three other boards with 13,
  // and 14 does not end it either. The blank is not counted, so a solved board gives 15 and not
  // 16.
  const Case cases[] = {
      {"solved", kSolved, 15, true},
      {"14 and 15 exchanged", " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 15 14  .", 13, true},
      {"blank in column 2, 14 then 15", " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13  . 14 15", 13,
       false},
      {"blank in column 2, 15 then 14", " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13  . 15 14", 14,
       false},
      {"13 away from home", " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 14 13 15  .", 13, false},
      {"a top tile away", " 2  1  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14 15  .", 13, false},
      {"nothing home", " .  1  2  3 /  4  5  6  7 /  8  9 10 11 / 12 13 14 15", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Play(c.board);
    // Called directly, without a move, so that the rule judges the board exactly as it was laid.
    f.game.CountTilesInPlace();
    EXPECT_EQ(f.game.State().InPlaceCount, c.inPlace);
    EXPECT_EQ(f.game.State().GameOver, c.over);
    EXPECT_EQ(f.window.Label(LabelId::Label4), std::to_string(c.inPlace));
    EXPECT_EQ(f.Message(), c.over ? "Игра закончена !!!" : "");
  }
}

TEST(Moves, TheSolvingMoveLocksTheBoard) {
  Fixture f;
  f.Play(kOneMoveFromSolved);
  // Tile 15 slides left into the blank, which brings the last tile home.
  f.Click(4, 4);
  EXPECT_TRUE(f.game.State().GameOver);
  EXPECT_EQ(f.game.State().InPlaceCount, 15);
  EXPECT_EQ(f.Message(), "Игра закончена !!!");
}

TEST(Moves, ALockedBoardIgnoresClicksEntirely) {
  struct Case {
    const char* name;
    void (*lock)(Fixture&);
  };
  // Each entry reaches the lock by a different route. The last three leave a known board behind,
  // and the two where the game was cut short are still one move from solved, so a click that got
  // through would show.
  const Case cases[] = {
      {"before the first game", [](Fixture&) {}},
      {"after a solved game",
       [](Fixture& f) {
         f.Play(kOneMoveFromSolved);
         f.Click(4, 4);
       }},
      {"after the time ran out",
       [](Fixture& f) {
         // Index -1 gives a time limit of 0, so the single tick below is enough to run the time
         // out.
         f.game.ApplySettings(true, -1);
         f.game.LayBoard(BoardFromText(kOneMoveFromSolved));
         f.game.Timer2Timer();
       }},
      {"after Время игры",
       [](Fixture& f) {
         f.Play(kOneMoveFromSolved);
         f.game.N8Click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.lock(f);
    ASSERT_TRUE(f.game.State().GameOver);
    f.window.labels[LabelId::Label99] = "untouched";
    // A copy is needed here: State() gives a reference that follows the game, and comparing it
    // with itself later would prove nothing.
    const GameState before = f.game.State();
    // The size of the log reveals a write even when it repeats the text already shown, which
    // comparing labels would miss.
    const auto log = f.window.log.size();
    for (int n = 1; n <= 16; ++n) {
      f.game.ButtonClick(n);
    }
    EXPECT_EQ(f.Message(), "untouched");
    EXPECT_EQ(f.window.log.size(), log);
    EXPECT_EQ(f.game.State().Board, before.Board);
    EXPECT_EQ(f.game.State().MoveCount, before.MoveCount);
  }
}

TEST(NewGame, WritesTheCountersAndUnlocksWithoutCountingTheShuffle) {
  Fixture f;
  // This reference stays bound to the live state, so the checks after the second NewGame see the
  // new values.
  const GameState& s = f.game.State();
  EXPECT_TRUE(s.GameOver);
  EXPECT_FALSE(s.Timed);
  // A finished game is played first, so that the move count, the tiles in place, the message and
  // the lock all hold something that NewGame has to reset.
  f.Play(kOneMoveFromSolved);
  f.Click(4, 4);
  f.window.labels[LabelId::Label5] = "Время игры  5 секунд";
  // A seed whose board leaves tiles at home: the counter still reads "0" until the first move.
  f.seed = 0;
  f.game.NewGame();
  EXPECT_EQ(f.window.Label(LabelId::Label1), "Количество ходов :");
  EXPECT_EQ(f.window.Label(LabelId::Label2), "0");
  EXPECT_EQ(f.window.Label(LabelId::Label3), "Количество фишек на своих местах :");
  EXPECT_EQ(f.window.Label(LabelId::Label4), "0");
  EXPECT_EQ(f.Message(), "");
  EXPECT_EQ(f.window.Label(LabelId::Label5), "");
  EXPECT_EQ(f.Board(), "13 . 6 1 / 4 12 8 10 / 3 5 7 9 / 11 2 15 14");  // 15 is at home
  EXPECT_EQ(s.MoveCount, 0);
  EXPECT_EQ(s.InPlaceCount, 0);
  EXPECT_FALSE(s.GameOver);
  EXPECT_FALSE(s.TimeUp);
  EXPECT_EQ(s.Clock.Minutes, 0);
  EXPECT_EQ(s.Clock.Seconds, 0);
  EXPECT_FALSE(f.window.timer.Enabled);
}

// --- The game clock ---

struct TimedFixture : Fixture {
  // The base fixture is complete before this body runs, so the game can be used here.
  // ApplySettings also starts the new game, so no call to NewGame is needed; a test that wants a
  // known board lays it afterwards.
  explicit TimedFixture(int selectedIndex = 0) { game.ApplySettings(true, selectedIndex); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      // Ticks are delivered by hand and do not depend on the recorded timer being enabled. That
      // lets a test send one after the clock has stopped.
      game.Timer2Timer();
    }
  }
};

TEST(Settings, OkSwitchesTheModeThenStartsANewGame) {
  struct Case {
    const char* name;
    int index;
    int max;
  };
  // The limit in seconds is the index plus one, times 60: index 0 gives 60, index 14 gives 900,
  // and -1 for no chosen entry gives 0.
  const Case cases[] = {{"1 минута", 0, 60}, {"15 минут", 14, 900}, {"no entry", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // N8Click leaves the game locked, so GameOver being false further down shows that applying the
    // settings starts a playable game.
    f.game.N8Click();
    f.game.ApplySettings(true, c.index);
    EXPECT_TRUE(f.game.State().Timed);
    EXPECT_TRUE(f.window.timeControlVisible);
    EXPECT_EQ(f.window.bar.Max, c.max);
    EXPECT_EQ(f.window.bar.Position, 0);
    EXPECT_TRUE(f.window.bar.Enabled);
    EXPECT_TRUE(f.window.timer.Enabled);
    EXPECT_EQ(f.window.timer.Interval, 955);
    EXPECT_FALSE(f.game.State().GameOver);
    // The timer runs before the new game, and the settings window is gone before it too.
    EXPECT_LT(f.IndexInLog("timer on"), f.IndexInLog("hide Form4"));
    EXPECT_LT(f.IndexInLog("hide Form4"), f.IndexInLog("Label1=Количество ходов :"));
  }
}

TEST(GameClock, EachTickCountsASecondAndTheLimitEndsTheGame) {
  struct Case {
    const char* name;
    int index;  // the entry chosen in the settings window, -1 for a typed text
    int ticks;  // ticks until the time is up
    const char* clockLine;
  };
  const Case cases[] = {
      {"one minute runs out on the 60th tick", 0, 60, "1 минута"},
      {"no entry: a limit of 0 runs out on the first tick", -1, 1, " 1 секунда"},
      {"two minutes", 1, 120, "2 минуты"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedFixture f(c.index);
    // Play stops one tick short of the limit, at 59 ticks for one minute and at none for a limit
    // of 0, so the next tick alone must end the game.
    f.Ticks(c.ticks - 1);
    EXPECT_FALSE(f.game.State().TimeUp);
    EXPECT_TRUE(f.window.timer.Enabled);
    EXPECT_EQ(f.window.bar.Position, c.ticks - 1);
    f.Ticks(1);
    EXPECT_TRUE(f.game.State().TimeUp);
    EXPECT_TRUE(f.game.State().GameOver);
    EXPECT_FALSE(f.window.timer.Enabled);
    // With a limit of 0 the bar stays at 0, its maximum, although the clock line already reads one
    // second.
    EXPECT_EQ(f.window.bar.Position, f.window.bar.Max);
    EXPECT_EQ(f.window.Label(LabelId::Label5), c.clockLine);
    EXPECT_EQ(f.Message(), kTimeIsUp);
    // Running out of time is a loss, so nothing is handed to the results.
    EXPECT_TRUE(f.results.judged.empty());

    // A time-up game ignores the board; a stray tick would not count on either.
    const std::string board = f.Board();
    // The click goes to the blank's own row, in column 2 if the blank is in column 1 and otherwise
    // in column 1, so it never lands on the blank itself.
    f.Click(f.game.State().EmptyRow, f.game.State().EmptyCol == 1 ? 2 : 1);
    f.Ticks(1);
    EXPECT_EQ(f.Board(), board);
    EXPECT_EQ(f.window.Label(LabelId::Label5), c.clockLine);
    EXPECT_EQ(f.window.bar.Position, f.window.bar.Max);
  }
}

TEST(GameClock, TheTickAfterTheSolvingMoveJudgesTheTimeOnce) {
  struct Case {
    const char* name;
    int ticksBefore;  // ticks of play before the solving move
    const char* pending;
    const char* clockLine;
  };
  // The judging tick is itself counted: 4 ticks of play and that one give 00:05, and 60 and that
  // one give 01:01.
  const Case cases[] = {
      // Under a minute the words form starts with a blank: two blanks follow "Время игры".
      {"under a minute", 4, "00:05", "Время игры  5 секунд"},
      {"over a minute", 60, "01:01", "Время игры 1 минута 1 секунда"},
      {"on the first tick", 0, "00:01", "Время игры  1 секунда"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 14 sets a limit of 900 seconds, far beyond the 61 ticks of the longest case, so the
    // limit cannot interfere.
    TimedFixture f(14);
    f.game.LayBoard(BoardFromText(kOneMoveFromSolved));
    f.Ticks(c.ticksBefore);
    f.Click(4, 4);
    ASSERT_TRUE(f.game.State().GameOver);
    EXPECT_EQ(f.Message(), kGameOverText);
    EXPECT_TRUE(f.results.judged.empty());  // not before the next tick

    f.Ticks(1);
    EXPECT_FALSE(f.window.timer.Enabled);
    EXPECT_FALSE(f.game.State().TimeUp);
    // This has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(f.results.judged.size(), 1U);
    EXPECT_EQ(f.results.judged[0], c.pending);
    EXPECT_EQ(f.window.Label(LabelId::Label5), c.clockLine);
    EXPECT_EQ(f.Message(), kGameOverText);
  }
}

TEST(GameClock, AResultThatEntersOpensTheNameEntryAndOneTooSlowShowsForm5) {
  for (const bool enters : {true, false}) {
    SCOPED_TRACE(enters ? "enters" : "too slow");
    TimedFixture f(14);
    // The answer must be set before the tick that judges the result, because that tick decides
    // which window follows.
    f.results.enters = enters;
    f.game.LayBoard(BoardFromText(kOneMoveFromSolved));
    f.Click(4, 4);
    f.Ticks(1);
    ASSERT_EQ(f.results.judged.size(), 1U);
    EXPECT_EQ(f.window.button17Enabled, enters);
    EXPECT_EQ(f.window.button17Clicks, enters ? 1 : 0);
    EXPECT_EQ(f.window.forms[FormId::Form5], !enters);
    // Judged after the time is shown, so the window opens on the final texts.
    EXPECT_LT(f.IndexInLog("Label5=Время игры  1 секунда"),
              f.IndexInLog(enters ? "Button17 clicked" : "show Form5"));
  }
}

TEST(GameClock, ALimitReachedOnTheJudgingTickLosesOnTime) {
  TimedFixture f(0);
  f.game.LayBoard(BoardFromText(kOneMoveFromSolved));
  f.Ticks(59);
  f.Click(4, 4);
  // This is the 60th tick: it reaches the limit and is also the first to see the solved board. The
  // limit takes precedence, so a board solved after 59 ticks still loses.
  f.Ticks(1);
  EXPECT_TRUE(f.game.State().TimeUp);
  EXPECT_EQ(f.Message(), kTimeIsUp);
  EXPECT_EQ(f.window.Label(LabelId::Label5), "1 минута");
  EXPECT_TRUE(f.results.judged.empty());
}

TEST(GameClock, NoResultIsJudgedAfterTheGameIsLeft) {
  struct Case {
    const char* name;
    void (*leave)(Game&);
    bool timerRuns;
  };
  const Case cases[] = {
      {"Время игры stops the clock with the lock", [](Game& g) { g.N8Click(); }, false},
      {"Перемешать starts over before any tick sees the solved board", [](Game& g) { g.N2Click(); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedFixture f(0);
    f.game.LayBoard(BoardFromText(kOneMoveFromSolved));
    f.Ticks(3);
    f.Click(4, 4);
    // The board is solved but no tick has followed, so the result is still waiting to be judged
    // when the game is left.
    c.leave(f.game);
    EXPECT_EQ(f.window.timer.Enabled, c.timerRuns);
    // A tick is sent only where the timer still runs. It then meets the new, unsolved board and
    // must not judge the old one.
    if (c.timerRuns) {
      f.Ticks(1);
    }
    EXPECT_TRUE(f.results.judged.empty());
  }
}

TEST(GameClock, ShuffleRestartsATimedGameFromZero) {
  TimedFixture f(0);
  // One tick short of the limit of 60: if the new game kept the old time, the single tick after
  // the shuffle would end it.
  f.Ticks(59);
  // The log already holds the entries of the start and the ticks, so this index marks the first
  // one that the shuffle command writes.
  const std::size_t before = f.window.log.size();
  f.game.N2Click();
  EXPECT_EQ(f.window.bar.Position, 0);
  EXPECT_TRUE(f.window.timer.Enabled);
  EXPECT_EQ(f.window.Label(LabelId::Label5), "");
  // The timer is stopped around the new game and started again, so the new game's first tick
  // comes a full period after the command.
  ASSERT_GT(f.window.log.size(), before + 2);
  EXPECT_EQ(f.window.log[before], "timer off");
  EXPECT_EQ(f.window.log.back(), "timer on");
  f.Ticks(1);
  EXPECT_EQ(f.window.Label(LabelId::Label5), " 1 секунда");
  EXPECT_FALSE(f.game.State().TimeUp);

  // After the time ran out, "Перемешать" gives a fresh timed game.
  f.Ticks(59);
  ASSERT_TRUE(f.game.State().TimeUp);
  f.game.N2Click();
  EXPECT_FALSE(f.game.State().TimeUp);
  EXPECT_FALSE(f.game.State().GameOver);
  EXPECT_TRUE(f.window.timer.Enabled);
  f.Ticks(1);
  // A position of 1 shows that the bar began again from 0 and that ticks count once more after the
  // time-up.
  EXPECT_EQ(f.window.bar.Position, 1);
}

}  // namespace
}  // namespace fifteen
