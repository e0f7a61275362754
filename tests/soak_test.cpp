// A long seeded random walk over the whole game: tile clicks, clock ticks, "Перемешать", the
// settings in both modes, boards one move from solved, and champions recorded in a real table
// and file in a temporary directory. After every event it checks what must always hold. The seed is
// printed; FIFTEEN_SOAK_SEED replays one, FIFTEEN_SOAK_EVENTS sets the length (`make soak` runs a
// million).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>

#include "champions/champions.h"
#include "clock/time_text.h"
#include "fixtures/board_rules.h"
#include "fixtures/board_text.h"
#include "fixtures/champions_rules.h"
#include "fixtures/outcomes.h"
#include "fixtures/random_walk.h"
#include "fixtures/recording_window.h"
#include "fixtures/temp_dir.h"
#include "puzzle/game.h"

namespace fifteen {
namespace {

using testing::BoardToText;
using testing::RecordingWindow;
using testing::TempDir;

// Turns an id or button number into an array index. The cast does not check the range, and a
// negative value would wrap to a huge index, so callers pass only cell button numbers.
std::size_t Index(auto id) {
  return static_cast<std::size_t>(id);
}

// The real champions table, watched: counts the results the clock hands over and says, by the
// table's rule stated apart, where each must go.
class JudgingTable : public ResultTable {
 public:
  // Keeps a reference only, so the real table must be declared before this one and outlive it.
  explicit JudgingTable(Champions& table) : table_(table) {}

  // Hands out the real table's own string, so a result written through this reference is the one
  // CheckResult judges and RecordChampion later enters.
  std::string& PendingResult() override { return table_.PendingResult(); }
  bool CheckResult() override {
    ++judged;
    // Worked out before the real table is asked, so its answer cannot influence the expectation. A
    // table with room takes any result; a full one only a result below the time at rank
    // kMaxChampions, so an equal time stays out.
    shouldEnter = table_.ChampionCount() < kMaxChampions ||
                  table_.PendingResult() < table_.ChampionTimes()[kMaxChampions];
    return table_.CheckResult();
  }

  int judged = 0;
  bool shouldEnter = false;  // of the last result judged

 private:
  Champions& table_;
};

// Names as players type or paste them: Cyrillic, line ends and other control characters,
// characters windows-1251 lacks, malformed UTF-8, and now and then one far too long.
std::string RandomName(std::mt19937_64& rng) {
  // The NUL piece is given with its length of 1, because a plain literal would be measured up to
  // its first zero byte and come out empty.
  static const std::string_view kPieces[] = {
      "Вася",     "Ёжик ", "Champion", " ",   "\r\n",
      "\n",       "\r",    "\x1a",     "\t",  std::string_view("\0", 1),
      "€",        "№",     "日本",     "😀",   "\xC2\x98",
      "\xFF\xFE", "\xD0",  "Щука-1",   "'\"", "\x7F"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string name;
  // From 0 to 5 pieces, so an empty name is a normal case here as well.
  const int count = std::uniform_int_distribution<int>(0, 5)(rng);
  for (int i = 0; i < count; ++i) {
    name += kPieces[piece(rng)];
  }
  // One name in 50 on average goes 100 bytes or more over the limit. The number is drawn for each
  // name, whatever its pieces were.
  if (rng() % 50 == 0) {
    name += std::string(kMaxChampionLineBytes + 100, 'x');
  }
  return name;
}

std::string Words(std::uint8_t minutes, std::uint8_t seconds) {
  std::string text;
  FormatTime(minutes, seconds, kWordsForm, text);
  return text;
}

// Drives the game logic directly and keeps its own account beside it: moves_, ticks_, started_ and
// settingsOpen_ are advanced by the walk and never copied from the game. Step takes a snapshot and
// runs one event. The event method compares the result with the snapshot, and CheckInvariants then
// compares game, window and champions table with the walk's account.
class Soak {
 public:
  Soak(std::uint64_t seed, const std::filesystem::path& file) : rng_(seed), champions_(file) {
    EXPECT_EQ(champions_.LoadChampions(), kDone);
  }

  // One random event, and what it must have done; empty when all is well.
  std::string Step() {
    window_.ForgetHistory();
    // The snapshots must be taken before the event, since Click and Tick judge a change by
    // comparing with them.
    before_ = game_.State();
    labelsBefore_ = window_.labels;
    judgedBefore_ = table_.judged;
    clicksBefore_ = window_.button17Clicks;
    std::string broken = RandomEvent();
    // The general rules are checked only when the event's own check passed, so the more specific
    // message is the one reported.
    if (broken.empty()) {
      broken = CheckInvariants();
    }
    if (!broken.empty()) {
      broken = event_ + ": " + broken + "\n  board " + BoardToText(game_.State().Board);
    }
    return broken;
  }

  const std::string& Event() const { return event_; }
  int Solved() const { return solvedGames_; }
  int TimesUp() const { return timesUp_; }
  int Judged() const { return table_.judged; }
  int Recorded() const { return recorded_; }

 private:
  // Both ends are included: Uniform(0, 99) has 100 outcomes.
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  // Windows that are open come first, each with its own chance, and then one draw shares out the
  // rest. Of 100 picks 45 are clicks, 28 single ticks, 2 runs of ticks, 6 new games, 3 openings of
  // the settings, 12 nearly solved boards and 4 arbitrary ones. How many numbers are drawn depends
  // on the state, which itself follows from the seed.
  std::string RandomEvent() {
    const GameState& s = game_.State();
    // While the name entry is open the main window is hidden: the name is all one can give.
    if (window_.FormVisible(FormId::Form6)) {
      return RecordChampion();
    }
    // Closed only one time in five, so the other events also happen with this window open.
    if (window_.FormVisible(FormId::Form5) && Chance(0.2)) {
      event_ = "close the too-slow window";
      window_.SetFormVisible(FormId::Form5, false);
      return "";
    }
    if (Chance(0.002)) {
      return ClearChampions();
    }
    if (window_.FormVisible(FormId::Form4) && Chance(0.3)) {
      return ApplySettings();
    }
    const int pick = Uniform(0, 99);
    if (pick < 45) {
      return Click();
    }
    if (pick < 75) {
      if (!s.Clock.Timer2.Enabled) {
        return Click();  // no timer runs, so no tick can come
      }
      if (pick < 73) {
        return Tick();
      }
      // A run of ticks without a click, so that long limits also run out.
      const int ticks = Uniform(2, 200);
      // Each tick gets fresh snapshots and its own invariant check, because Step does this only
      // once per event. With old snapshots the later ticks would be compared with the state before
      // the run. The loop ends early when the clock stops.
      for (int i = 0; i < ticks && game_.State().Clock.Timer2.Enabled; ++i) {
        before_ = game_.State();
        labelsBefore_ = window_.labels;
        judgedBefore_ = table_.judged;
        clicksBefore_ = window_.button17Clicks;
        if (std::string broken = Tick(); !broken.empty()) {
          return broken;
        }
        if (std::string broken = CheckInvariants(); !broken.empty()) {
          return broken;
        }
      }
      return "";
    }
    if (pick < 81) {
      event_ = "Перемешать";
      game_.N2Click();
      return AfterNewGame();
    }
    if (pick < 84) {
      event_ = "Время игры";
      game_.N8Click();
      // Set before the check, and cleared only by ApplySettings. Until then CheckInvariants
      // expects the window open and accepts a locked board.
      settingsOpen_ = true;
      if (!s.GameOver || s.Clock.Timer2.Enabled || !window_.FormVisible(FormId::Form4)) {
        return "the game goes on behind the settings window";
      }
      return "";
    }
    if (pick < 96) {
      return LayNearlySolved();
    }
    return LayAnyBoard();
  }

  std::string RecordChampion() {
    const std::string typed = RandomName(rng_);
    event_ = "record the champion \"" + typed.substr(0, 40) + "\"";
    // Copied, not referenced: recording must empty the pending result, and the time is still
    // needed below to find the champion's rank.
    const std::string pending = champions_.PendingResult();
    const std::uint8_t countBefore = champions_.ChampionCount();
    champions_.SetNewChampionName(typed);
    const std::string name = champions_.NewChampionName();
    // The cast matters: where char is signed, the UTF-8 bytes of Cyrillic letters are negative and
    // would count as below 32.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; }) ||
        name.size() > kMaxChampionLineBytes) {
      return "a control character or an overlong name reached the table";
    }
    // What the name entry does once the name is confirmed.
    window_.SetFormVisible(FormId::Form6, false);
    window_.SetFormVisible(FormId::Form1, true);
    window_.SetButton17Enabled(false);
    const Recording recording = champions_.RecordChampion();
    if (recording.outcome.Failed()) {
      return "recording failed: " + std::string(recording.outcome.Text());
    }
    if (recording.recorded != Recorded::Entered) {
      return "the champion did not enter a file only this game writes";
    }
    ++recorded_;
    const std::uint8_t count = champions_.ChampionCount();
    // A full table stays at kMaxChampions, because the new champion pushes the last one out.
    if (count != std::min<int>(countBefore + 1, kMaxChampions)) {
      return "the table did not grow by the new champion";
    }
    const auto& times = champions_.ChampionTimes();
    const auto& names = champions_.ChampionNames();
    std::size_t rank = 1;
    // Skips strictly faster times only, so a new champion belongs ahead of those with the same
    // time. With faster times at ranks 1 and 2 and an equal one that stood at rank 3, the new name
    // must now be at rank 3. Ranks count from 1.
    while (rank <= count && times[rank] < pending) {
      ++rank;
    }
    // The rank is tested first, so that an entry beyond the count is not taken for the new
    // champion.
    if (rank > count || times[rank] != pending || names[rank] != name) {
      return "the champion " + pending + " is not at the first rank of an equal or slower time";
    }
    if (!champions_.PendingResult().empty() || !champions_.NewChampionName().empty()) {
      return "the pending result or name was kept after recording";
    }
    return testing::FileFault(champions_);
  }

  std::string ClearChampions() {
    event_ = "clear the champions";
    if (const ChampionsOutcome cleared = champions_.ClearChampions(); cleared.Failed()) {
      return "clearing failed: " + std::string(cleared.Text());
    }
    // file_size throws when the file does not exist, so clearing has to leave an empty file behind
    // and not remove it.
    if (champions_.ChampionCount() != 0 || std::filesystem::file_size(champions_.File()) != 0) {
      return "clearing left champions in the table or the file";
    }
    return testing::FileFault(champions_);
  }

  std::string ApplySettings() {
    const bool timed = Chance(0.7);
    const int choice = Uniform(0, 19);
    // Of 20 choices one gives -1, nine give 0 and ten give 1 to 14. Index -1 stands for typed text
    // that is no entry, and the frequent index 0 keeps many limits short enough to run out during
    // the walk.
    const int index = choice == 0 ? -1 : choice < 10 ? 0 : Uniform(1, 14);
    event_ = std::string("OK, ") + (timed ? "limit index " + std::to_string(index) : "untimed");
    game_.ApplySettings(timed, index);
    settingsOpen_ = false;
    const GameState& s = game_.State();
    if (s.Timed != timed || s.Clock.Timer2.Enabled != timed ||
        window_.timeControlVisible != timed) {
      return "the mode, the timer or the time-control group does not follow the choice";
    }
    // The limit is (index + 1) * 60 ticks: index -1 gives 0, index 0 gives 60 and index 14 gives
    // 900.
    if (timed && (s.Clock.ProgressBar1.Max != (index + 1) * 60 ||
                  s.Clock.ProgressBar1.Position != 0 || s.Clock.Timer2.Interval != kTickInterval)) {
      return "the limit is not the one chosen";
    }
    return AfterNewGame();
  }

  // Restarts the walk's own counters and checks that the game did the same. settingsOpen_ is left
  // alone, because "Перемешать" does not close an open settings window; ApplySettings clears the
  // flag itself before calling this.
  std::string AfterNewGame() {
    started_ = true;
    moves_ = 0;
    ticks_ = 0;
    const GameState& s = game_.State();
    if (s.GameOver || s.TimeUp || s.MoveCount != 0 || s.Clock.Minutes != 0 ||
        s.Clock.Seconds != 0) {
      return "a new game does not start from zero";
    }
    if (window_.Label(LabelId::Label2) != "0" || window_.Label(LabelId::Label4) != "0" ||
        !window_.Label(LabelId::Label99).empty() || !window_.Label(LabelId::Label5).empty() ||
        window_.Label(LabelId::Label1) != kMovesCaption ||
        window_.Label(LabelId::Label3) != kInPlaceCaption) {
      return "a new game does not write its captions";
    }
    if (s.Timed && s.Clock.ProgressBar1.Position != 0) {
      return "the progress bar is not emptied for a new timed game";
    }
    return "";
  }

  // A click on a neighbour of the blank half of the time, so that the board really moves.
  std::string Click() {
    const GameState& s = game_.State();
    const auto [row, column] = testing::CellToClick(rng_, s.EmptyRow, s.EmptyCol, 0.6);
    const int button = CellButtonNumber(row, column);
    event_ = "click Button" + std::to_string(button);
    game_.ButtonClick(button);

    const GameState& after = game_.State();
    // Comparing all the labels also catches a refusal message, which a locked board must not
    // write.
    if (before_.GameOver) {
      if (after.Board != before_.Board || after.MoveCount != before_.MoveCount ||
          window_.labels != labelsBefore_) {
        return "a locked board answered a click";
      }
      return "";
    }
    // The distance in rows plus the distance in columns must be 1. With the blank at (2,3), a
    // click at (2,2) gives 1 and moves, (1,2) gives 2 and is refused. The blank itself gives 0 and
    // must be refused too.
    const bool nextToBlank =
        std::abs(row - before_.EmptyRow) + std::abs(column - before_.EmptyCol) == 1;
    if (!nextToBlank) {
      if (after.Board != before_.Board || after.MoveCount != before_.MoveCount ||
          window_.Label(LabelId::Label99) != kCannotMove) {
        return "a tile that cannot move was moved or not refused";
      }
      return "";
    }
    // The expected board is built from the snapshot with a single swap, so a change in any other
    // cell is noticed as well.
    BoardGrid expected = before_.Board;
    std::swap(expected(row, column), expected(before_.EmptyRow, before_.EmptyCol));
    ++moves_;
    if (after.Board != expected) {
      return "the tile did not slide into the blank";
    }
    if (after.GameOver != testing::Finished(after.Board)) {
      return "the finish rule judged this board wrongly";
    }
    // An accepted move must also wipe an earlier refusal from the line, hence the empty text when
    // the game goes on.
    if (window_.Label(LabelId::Label99) != (after.GameOver ? kGameOverText : "")) {
      return "the message line after a move is wrong";
    }
    if (after.GameOver) {
      // Untimed games count here too, so this number can be larger than that of judged results,
      // which need a tick after the solving move.
      ++solvedGames_;
    }
    return "";
  }

  // A tick can end in three ways, checked in this order: the time runs out, a solved game is
  // judged, or the clock just counts on. ticks_ grows in all three, as the game's clock must.
  std::string Tick() {
    event_ = "tick";
    game_.Timer2Timer();
    ++ticks_;
    const GameState& s = game_.State();
    const std::string words = Words(s.Clock.Minutes, s.Clock.Seconds);
    if (s.TimeUp) {
      ++timesUp_;
      if (s.Clock.ProgressBar1.Position != s.Clock.ProgressBar1.Max || s.Clock.Timer2.Enabled ||
          !s.GameOver || window_.Label(LabelId::Label99) != kTimeIsUp ||
          window_.Label(LabelId::Label5) != words) {
        return "the time ran out without stopping the game";
      }
      if (table_.judged != judgedBefore_) {
        return "a game lost on time was judged";
      }
      return "";
    }
    // A finished game whose clock still runs can only be a solved one, since opening the settings
    // and running out of time both stop the timer.
    if (before_.GameOver) {
      // The first tick after the solving move: the time, counted with it, is judged.
      std::string clock;
      FormatTime(s.Clock.Minutes, s.Clock.Seconds, kClockForm, clock);
      if (table_.judged != judgedBefore_ + 1 || champions_.PendingResult() != clock) {
        return "a solved game was not judged with its time";
      }
      // Exactly one of two paths is right: a result that enters clicks Button17 once and opens
      // Form6, any other leaves Button17 alone and opens Form5.
      if (table_.shouldEnter
              ? window_.button17Clicks != clicksBefore_ + 1 || !window_.FormVisible(FormId::Form6)
              : window_.button17Clicks != clicksBefore_ || !window_.FormVisible(FormId::Form5)) {
        return "the result " + clock + " was sent to the wrong window";
      }
      if (s.Clock.Timer2.Enabled || window_.Label(LabelId::Label99) != kGameOverText ||
          window_.Label(LabelId::Label5) != std::string(kGameTimePrefix) + words) {
        return "the judging tick did not stop the clock and show the time";
      }
      return "";
    }
    if (table_.judged != judgedBefore_ || window_.Label(LabelId::Label5) != words) {
      return "an ordinary tick did not show the time";
    }
    return "";
  }

  // A board one move from the end (14 and 15 either way round), the blank beside the corner.
  std::string LayNearlySolved() {
    // Drawn in its own statement because C++ does not fix the order in which arguments are
    // evaluated. Two draws inside the call could swap between compilers and break the replay of a
    // seed.
    const bool exchanged = Chance(0.5);
    return Lay(testing::OneMoveFromTheEnd(exchanged, Chance(0.5)));
  }

  std::string LayAnyBoard() {
    BoardGrid board;
    // Any order of 1 to 16 may come out, including boards that cannot be solved; the rules checked
    // here hold for those too.
    std::iota(board.Cells.begin(), board.Cells.end(), 1);
    std::shuffle(board.Cells.begin(), board.Cells.end(), rng_);
    return Lay(board);
  }

  // A new game whose shuffle happened to deal `board`.
  std::string Lay(const BoardGrid& board) {
    event_ = "Перемешать, then lay " + BoardToText(board);
    // The new game comes first because it resets the counters, captions and clock. LayBoard then
    // replaces only the deal, and the next invariant check sees whether the buttons followed.
    game_.N2Click();
    if (std::string broken = AfterNewGame(); !broken.empty()) {
      return broken;
    }
    game_.LayBoard(board);
    if (game_.State().Board != board) {
      return "the board was not laid";
    }
    return "";
  }

  std::string CheckInvariants() const {
    const GameState& s = game_.State();
    if (!window_.fault.empty()) {
      return window_.fault;
    }
    if (std::string broken = CheckBoard(s); !broken.empty()) {
      return broken;
    }
    // Counters.
    if (s.MoveCount != moves_ ||
        window_.Label(LabelId::Label2) != (started_ ? std::to_string(s.MoveCount) : "")) {
      return "the move counter is not the number of moves";
    }
    // The in-place counter starts at 0 whatever the deal, so tiles that happen to lie at home
    // count only from the first accepted move.
    const int atHome = moves_ == 0 ? 0 : testing::TilesAtHome(s.Board);
    if (started_ && moves_ > 0 && s.InPlaceCount != atHome) {
      return "the in-place counter is " + std::to_string(s.InPlaceCount) + ", not " +
             std::to_string(atHome);
    }
    if (window_.Label(LabelId::Label4) != (started_ ? std::to_string(s.InPlaceCount) : "")) {
      return "the in-place counter is not shown";
    }
    // The states of a game.
    const bool solved = s.GameOver && !s.TimeUp && testing::Finished(s.Board) && moves_ > 0;
    const bool interrupted = s.GameOver && settingsOpen_;
    if (s.TimeUp && (!s.GameOver || s.Clock.Timer2.Enabled || !s.Timed)) {
      return "the time is up but the game is not stopped";
    }
    if (s.GameOver && !s.TimeUp && started_ && !solved && !interrupted) {
      return "the board is locked for no reason";
    }
    if (!started_ && !s.GameOver) {
      return "the board is playable before the first game";
    }
    // The clock may run on in a finished game only when it was solved, since the next tick has to
    // judge its time.
    if (s.Clock.Timer2.Enabled && (!s.Timed || s.TimeUp || (s.GameOver && !solved))) {
      return "the clock runs outside a timed game";
    }
    if (s.Timed && !s.GameOver && !s.Clock.Timer2.Enabled) {
      return "a timed game is being played with the clock stopped";
    }
    if (window_.FormVisible(FormId::Form4) != settingsOpen_) {
      return "the settings window is not where the commands put it";
    }
    // Equality is the fault: exactly one of the two windows must be visible at any time.
    if (window_.FormVisible(FormId::Form1) == window_.FormVisible(FormId::Form6)) {
      return "the main window is not hidden exactly while the name entry is open";
    }
    // The champions table.
    if (std::string broken = testing::RankingFault(champions_); !broken.empty()) {
      return broken;
    }
    // The clock and the progress bar.
    const ProgressBar& bar = s.Clock.ProgressBar1;
    if (bar.Position < bar.Min || bar.Position > bar.Max) {
      return "the progress bar passed its maximum";
    }
    if (window_.bar.Position != bar.Position || window_.bar.Max != bar.Max ||
        window_.bar.Enabled != bar.Enabled || window_.timer.Enabled != s.Clock.Timer2.Enabled) {
      return "the window does not show the progress bar or timer the game holds";
    }
    if (s.Timed) {
      const int counted = s.Clock.Minutes * 60 + s.Clock.Seconds;
      // Two minutes and five seconds must mean 125 ticks. The bar is left out for a limit of 0,
      // where it stays at 0 while the first tick still counts one second.
      if (counted != ticks_ || (bar.Max > 0 && bar.Position != ticks_) || s.Clock.Seconds >= 60) {
        return "the clock and the progress bar do not count the ticks";
      }
      const std::string words = Words(s.Clock.Minutes, s.Clock.Seconds);
      const std::string& line = window_.Label(LabelId::Label5);
      // The plain words stand during play and after the time ran out, the prefixed ones after a
      // judged game. A new game empties the line, so the words for zero time must be empty as
      // well.
      if (line != words && line != std::string(kGameTimePrefix) + words) {
        return "the clock line does not show the time";
      }
    }
    return "";
  }

  std::string CheckBoard(const GameState& s) const {
    // No board has been dealt yet, so only the window is checked: captions 1 to 16, with the last
    // button hidden.
    if (!started_) {
      for (int n = 1; n <= kCells; ++n) {
        if (window_.captions[Index(n)] != std::to_string(n) ||
            window_.visible[Index(n)] != (n != kCells)) {
          return "the design captions changed before the first game";
        }
      }
      return "";
    }
    if (!testing::IsPermutation(s.Board)) {
      return "the board is not a permutation of 1 to 16";
    }
    // The ranges are tested first, so that the board is not read at a cell outside it.
    if (s.EmptyRow < 1 || s.EmptyRow > kSide || s.EmptyCol < 1 || s.EmptyCol > kSide ||
        s.Board(s.EmptyRow, s.EmptyCol) != kBlank) {
      return "EmptyRow/EmptyCol do not name the blank";
    }
    int hidden = 0;
    for (int row = 1; row <= kSide; ++row) {
      for (int column = 1; column <= kSide; ++column) {
        const auto n = Index(CellButtonNumber(row, column));
        const std::int32_t value = s.Board(row, column);
        if (window_.captions[n] != std::to_string(value) ||
            window_.visible[n] != (value != kBlank)) {
          return "Button" + std::to_string(n) + " does not show its cell";
        }
        // Counts what the window hides, not what the board says, so the check below rests on the
        // buttons themselves.
        hidden += window_.visible[n] ? 0 : 1;
      }
    }
    if (hidden != 1 || window_.visible[Index(CellButtonNumber(s.EmptyRow, s.EmptyCol))]) {
      return "not exactly one tile button is hidden at the blank";
    }
    return "";
  }

  // The walk and the game's shuffle draw from this one generator, which is what lets a single seed
  // replay both. It is declared before game_, whose lambda uses it and captures this, so a Soak
  // must not be copied or moved.
  std::mt19937_64 rng_;
  RecordingWindow window_;
  Champions champions_;
  // The order of these members matters: the table refers to champions_, and the game is given
  // window_ and table_.
  JudgingTable table_{champions_};
  Game game_{window_, table_, [this] { return static_cast<std::uint32_t>(rng_()); }};

  GameState before_;
  std::map<LabelId, std::string> labelsBefore_;
  int judgedBefore_ = 0;
  int clicksBefore_ = 0;
  std::string event_;
  bool started_ = false;       // a first board was dealt
  bool settingsOpen_ = false;  // "Время игры" opened the settings window; "OK" closes it
  int moves_ = 0;              // accepted moves since the last new game
  int ticks_ = 0;              // counted ticks since the last new game
  int solvedGames_ = 0;
  int timesUp_ = 0;
  int recorded_ = 0;
};

TEST(Soak, RandomWalkKeepsEveryRule) {
  const std::uint64_t seed =
      testing::EnvNumber("FIFTEEN_SOAK_SEED").value_or(std::random_device{}());
  const std::uint64_t events = testing::EnvNumber("FIFTEEN_SOAK_EVENTS").value_or(20'000);
  std::cout << "soak seed " << seed << " (replay: FIFTEEN_SOAK_SEED=" << seed << "), " << events
            << " events\n";
  const TempDir dir;
  // Declared after the directory and therefore destroyed before it, so the file's place exists for
  // as long as the table does.
  Soak soak(seed, dir / "toppop.res");
  for (std::uint64_t i = 1; i <= events; ++i) {
    if (const std::string broken = soak.Step(); !broken.empty()) {
      // Ends the test at the first fault. The length does not influence the draws, so the same
      // seed with this event number as the length is enough to reach it again.
      FAIL() << "seed " << seed << ", event " << i << ", " << broken;
    }
  }
  std::cout << "solved " << soak.Solved() << ", judged " << soak.Judged() << ", recorded "
            << soak.Recorded() << ", time up " << soak.TimesUp() << "\n";
  // Shorter walks may miss these ends by chance, so they are not required there. The default of
  // 20,000 events is checked.
  if (events >= 10'000) {
    // A long walk that never reached the ends of a game proved little.
    EXPECT_GT(soak.Judged(), 0);
    EXPECT_GT(soak.Recorded(), 0);
    EXPECT_GT(soak.TimesUp(), 0);
  }
}

}  // namespace
}  // namespace fifteen
