// A long seeded random walk over the whole game: tile clicks, clock ticks, "Перемешать", the
// settings in both modes, boards one move from solved, and the results they hand over. After
// every event it checks what must always hold. The seed is printed; FIFTEEN_SOAK_SEED replays
// one, FIFTEEN_SOAK_EVENTS sets the length (`make soak` runs a million).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "clock/time_text.h"
#include "fixtures/board_text.h"
#include "puzzle/game.h"

namespace fifteen {
namespace {

using testing::BoardToText;

std::optional<std::uint64_t> EnvNumber(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') {
    return std::nullopt;
  }
  return std::strtoull(text, nullptr, 10);
}

std::size_t Index(auto id) {
  return static_cast<std::size_t>(id);
}

// The main window as the player would see it, and which windows are open.
class SoakWindow : public GameWindow {
 public:
  SoakWindow() {
    for (int n = 1; n <= kCells; ++n) {
      captions[Index(n)] = std::to_string(n);
      visible[Index(n)] = n != kCells;
    }
    forms[Index(FormId::Form1)] = true;
  }

  void ShowTileButton(int number, std::string_view caption, bool isVisible) override {
    if (number < 1 || number > kCells) {
      fault = "a tile button out of range: " + std::to_string(number);
      return;
    }
    captions[Index(number)] = caption;
    visible[Index(number)] = isVisible;
  }
  void SetLabelText(LabelId label, std::string_view text) override { labels[Index(label)] = text; }
  void SetTimeControlVisible(bool isVisible) override { timeControlVisible = isVisible; }
  void ProgressBarChanged(const ProgressBar& b) override { bar = b; }
  void TimerChanged(const Timer& t) override { timer = t; }
  void SetButton17Enabled(bool enabled) override { button17Enabled = enabled; }
  // Button17's handler: the main window gives way to the name entry.
  void ClickButton17() override {
    if (!button17Enabled) {
      fault = "a click on Button17 while it is disabled";
    }
    ++button17Clicks;
    forms[Index(FormId::Form1)] = false;
    forms[Index(FormId::Form6)] = true;
  }
  void SetFormVisible(FormId form, bool isVisible) override { forms[Index(form)] = isVisible; }

  const std::string& Label(LabelId id) const { return labels[Index(id)]; }
  bool FormVisible(FormId id) const { return forms[Index(id)]; }

  std::array<std::string, kCells + 1> captions;  // 1 to 16
  std::array<bool, kCells + 1> visible{};
  std::array<std::string, 6> labels;
  bool timeControlVisible = false;
  ProgressBar bar;
  Timer timer;
  bool button17Enabled = false;
  int button17Clicks = 0;
  std::array<bool, 6> forms{};
  std::string fault;  // something the game must never ask of its window
};

// Takes the results the clock hands over and checks that it hands them at the right moment.
class JudgingTable : public ResultTable {
 public:
  std::string& PendingResult() override { return pending; }
  void CheckResult(GameWindow&) override { ++judged; }

  std::string pending;
  int judged = 0;
};

bool Finished(const BoardGrid& b) {
  for (int row = 1; row <= 3; ++row) {
    for (int column = 1; column <= kSide; ++column) {
      if (b(row, column) != HomeValue(row, column)) {
        return false;
      }
    }
  }
  return b(4, 1) == 13 && b(4, 4) == kBlank;
}

int TilesAtHome(const BoardGrid& b) {
  int count = 0;
  for (int row = 1; row <= kSide; ++row) {
    for (int column = 1; column <= kSide; ++column) {
      count += b(row, column) != kBlank && b(row, column) == HomeValue(row, column) ? 1 : 0;
    }
  }
  return count;
}

std::string Words(std::uint8_t minutes, std::uint8_t seconds) {
  std::string text;
  FormatTime(minutes, seconds, kWordsForm, text);
  return text;
}

class Soak {
 public:
  explicit Soak(std::uint64_t seed) : rng_(seed) {}

  // One random event, and what it must have done; empty when all is well.
  std::string Step() {
    before_ = game_.State();
    labelsBefore_ = window_.labels;
    judgedBefore_ = table_.judged;
    std::string broken = RandomEvent();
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

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  std::string RandomEvent() {
    const GameState& s = game_.State();
    if (window_.FormVisible(FormId::Form4) && Chance(0.3)) {
      return ApplySettings();
    }
    const int pick = Uniform(0, 99);
    if (pick < 45) {
      return Click();
    }
    if (pick < 75) {
      if (!s.Timer2.Enabled) {
        return Click();  // no timer runs, so no tick can come
      }
      if (pick < 73) {
        return Tick();
      }
      // A run of ticks without a click, so that long limits also run out.
      const int ticks = Uniform(2, 200);
      for (int i = 0; i < ticks && game_.State().Timer2.Enabled; ++i) {
        before_ = game_.State();
        labelsBefore_ = window_.labels;
        judgedBefore_ = table_.judged;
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
      settingsOpen_ = true;
      if (!s.GameOver || s.Timer2.Enabled || !window_.FormVisible(FormId::Form4)) {
        return "the game goes on behind the settings window";
      }
      return "";
    }
    if (pick < 96) {
      return LayNearlySolved();
    }
    return LayAnyBoard();
  }

  std::string ApplySettings() {
    const bool timed = Chance(0.7);
    const int choice = Uniform(0, 19);
    const int index = choice == 0 ? -1 : choice < 10 ? 0 : Uniform(1, 14);
    event_ = std::string("OK, ") + (timed ? "limit index " + std::to_string(index) : "untimed");
    game_.ApplySettings(timed, index);
    settingsOpen_ = false;
    const GameState& s = game_.State();
    if (s.Timed != timed || s.Timer2.Enabled != timed || window_.timeControlVisible != timed) {
      return "the mode, the timer or the time-control group does not follow the choice";
    }
    if (timed && (s.ProgressBar1.Max != (index + 1) * 60 || s.ProgressBar1.Position != 0 ||
                  s.Timer2.Interval != kTickInterval)) {
      return "the limit is not the one chosen";
    }
    return AfterNewGame();
  }

  std::string AfterNewGame() {
    started_ = true;
    moves_ = 0;
    ticks_ = 0;
    const GameState& s = game_.State();
    if (s.GameOver || s.TimeUp || s.MoveCount != 0 || s.Minutes != 0 || s.Seconds != 0) {
      return "a new game does not start from zero";
    }
    if (window_.Label(LabelId::Label2) != "0" || window_.Label(LabelId::Label4) != "0" ||
        !window_.Label(LabelId::Label99).empty() || !window_.Label(LabelId::Label5).empty() ||
        window_.Label(LabelId::Label1) != kMovesCaption ||
        window_.Label(LabelId::Label3) != kInPlaceCaption) {
      return "a new game does not write its captions";
    }
    if (s.Timed && s.ProgressBar1.Position != 0) {
      return "the progress bar is not emptied for a new timed game";
    }
    return "";
  }

  // A click on a neighbour of the blank half of the time, so that the board really moves.
  std::string Click() {
    const GameState& s = game_.State();
    int row = Uniform(1, kSide);
    int column = Uniform(1, kSide);
    if (s.EmptyRow > 0 && Chance(0.6)) {
      row = s.EmptyRow;
      column = s.EmptyCol;
      (Chance(0.5) ? row : column) += Chance(0.5) ? 1 : -1;
      row = std::clamp(row, 1, kSide);
      column = std::clamp(column, 1, kSide);
    }
    const int button = CellButtonNumber(row, column);
    event_ = "click Button" + std::to_string(button);
    game_.ButtonClick(button);

    const GameState& after = game_.State();
    if (before_.GameOver) {
      if (after.Board != before_.Board || after.MoveCount != before_.MoveCount ||
          window_.labels != labelsBefore_) {
        return "a locked board answered a click";
      }
      return "";
    }
    const bool nextToBlank =
        std::abs(row - before_.EmptyRow) + std::abs(column - before_.EmptyCol) == 1;
    if (!nextToBlank) {
      if (after.Board != before_.Board || after.MoveCount != before_.MoveCount ||
          window_.Label(LabelId::Label99) != kCannotMove) {
        return "a tile that cannot move was moved or not refused";
      }
      return "";
    }
    BoardGrid expected = before_.Board;
    std::swap(expected(row, column), expected(before_.EmptyRow, before_.EmptyCol));
    ++moves_;
    if (after.Board != expected) {
      return "the tile did not slide into the blank";
    }
    if (after.GameOver != Finished(after.Board)) {
      return "the finish rule judged this board wrongly";
    }
    if (window_.Label(LabelId::Label99) != (after.GameOver ? kGameOverText : "")) {
      return "the message line after a move is wrong";
    }
    if (after.GameOver) {
      ++solvedGames_;
    }
    return "";
  }

  std::string Tick() {
    event_ = "tick";
    game_.Timer2Timer();
    ++ticks_;
    const GameState& s = game_.State();
    const std::string words = Words(s.Minutes, s.Seconds);
    if (s.TimeUp) {
      ++timesUp_;
      if (s.ProgressBar1.Position != s.ProgressBar1.Max || s.Timer2.Enabled || !s.GameOver ||
          window_.Label(LabelId::Label99) != kTimeIsUp || window_.Label(LabelId::Label5) != words) {
        return "the time ran out without stopping the game";
      }
      if (table_.judged != judgedBefore_) {
        return "a game lost on time was judged";
      }
      return "";
    }
    if (before_.GameOver) {
      // The first tick after the solving move: the time, counted with it, is judged.
      std::string clock;
      FormatTime(s.Minutes, s.Seconds, kClockForm, clock);
      if (table_.judged != judgedBefore_ + 1 || table_.pending != clock) {
        return "a solved game was not judged with its time";
      }
      if (s.Timer2.Enabled || window_.Label(LabelId::Label99) != kGameOverText ||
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
    BoardGrid board;
    std::iota(board.Cells.begin(), board.Cells.end(), 1);
    if (Chance(0.5)) {
      std::swap(board(4, 2), board(4, 3));
    }
    if (Chance(0.5)) {
      std::swap(board(4, 4), board(4, 3));
    } else {
      std::swap(board(4, 4), board(3, 4));
    }
    return Lay(board);
  }

  std::string LayAnyBoard() {
    BoardGrid board;
    std::iota(board.Cells.begin(), board.Cells.end(), 1);
    std::shuffle(board.Cells.begin(), board.Cells.end(), rng_);
    return Lay(board);
  }

  // A new game whose shuffle happened to deal `board`.
  std::string Lay(const BoardGrid& board) {
    event_ = "Перемешать, then lay " + BoardToText(board);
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
    const int atHome = moves_ == 0 ? 0 : TilesAtHome(s.Board);
    if (started_ && moves_ > 0 && s.InPlaceCount != atHome) {
      return "the in-place counter is " + std::to_string(s.InPlaceCount) + ", not " +
             std::to_string(atHome);
    }
    if (window_.Label(LabelId::Label4) != (started_ ? std::to_string(s.InPlaceCount) : "")) {
      return "the in-place counter is not shown";
    }
    // The states of a game.
    const bool solved = s.GameOver && !s.TimeUp && Finished(s.Board) && moves_ > 0;
    const bool interrupted = s.GameOver && settingsOpen_;
    if (s.TimeUp && (!s.GameOver || s.Timer2.Enabled || !s.Timed)) {
      return "the time is up but the game is not stopped";
    }
    if (s.GameOver && !s.TimeUp && started_ && !solved && !interrupted) {
      return "the board is locked for no reason";
    }
    if (!started_ && !s.GameOver) {
      return "the board is playable before the first game";
    }
    if (s.Timer2.Enabled && (!s.Timed || s.TimeUp || (s.GameOver && !solved))) {
      return "the clock runs outside a timed game";
    }
    if (s.Timed && !s.GameOver && !s.Timer2.Enabled) {
      return "a timed game is being played with the clock stopped";
    }
    if (window_.FormVisible(FormId::Form4) != settingsOpen_) {
      return "the settings window is not where the commands put it";
    }
    // The clock and the progress bar.
    const ProgressBar& bar = s.ProgressBar1;
    if (bar.Position < bar.Min || bar.Position > bar.Max) {
      return "the progress bar passed its maximum";
    }
    if (window_.bar.Position != bar.Position || window_.bar.Max != bar.Max ||
        window_.bar.Enabled != bar.Enabled || window_.timer.Enabled != s.Timer2.Enabled) {
      return "the window does not show the progress bar or timer the game holds";
    }
    if (s.Timed) {
      const int counted = s.Minutes * 60 + s.Seconds;
      if (counted != ticks_ || (bar.Max > 0 && bar.Position != ticks_) || s.Seconds >= 60) {
        return "the clock and the progress bar do not count the ticks";
      }
      const std::string words = Words(s.Minutes, s.Seconds);
      const std::string& line = window_.Label(LabelId::Label5);
      if (line != words && line != std::string(kGameTimePrefix) + words) {
        return "the clock line does not show the time";
      }
    }
    return "";
  }

  std::string CheckBoard(const GameState& s) const {
    if (!started_) {
      for (int n = 1; n <= kCells; ++n) {
        if (window_.captions[Index(n)] != std::to_string(n) ||
            window_.visible[Index(n)] != (n != kCells)) {
          return "the design captions changed before the first game";
        }
      }
      return "";
    }
    std::array<std::int32_t, kCells> sorted = s.Board.Cells;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kCells; ++i) {
      if (sorted[Index(i)] != i + 1) {
        return "the board is not a permutation of 1 to 16";
      }
    }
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
        hidden += window_.visible[n] ? 0 : 1;
      }
    }
    if (hidden != 1 || window_.visible[Index(CellButtonNumber(s.EmptyRow, s.EmptyCol))]) {
      return "not exactly one tile button is hidden at the blank";
    }
    return "";
  }

  std::mt19937_64 rng_;
  SoakWindow window_;
  JudgingTable table_;
  Game game_{window_, table_, [this] { return static_cast<std::uint32_t>(rng_()); }};

  GameState before_;
  std::array<std::string, 6> labelsBefore_;
  int judgedBefore_ = 0;
  std::string event_;
  bool started_ = false;       // a first board was dealt
  bool settingsOpen_ = false;  // "Время игры" opened the settings window; "OK" closes it
  int moves_ = 0;              // accepted moves since the last new game
  int ticks_ = 0;              // counted ticks since the last new game
  int solvedGames_ = 0;
  int timesUp_ = 0;
};

TEST(Soak, RandomWalkKeepsEveryRule) {
  const std::uint64_t seed = EnvNumber("FIFTEEN_SOAK_SEED").value_or(std::random_device{}());
  const std::uint64_t events = EnvNumber("FIFTEEN_SOAK_EVENTS").value_or(20'000);
  std::cout << "soak seed " << seed << " (replay: FIFTEEN_SOAK_SEED=" << seed << "), " << events
            << " events\n";
  Soak soak(seed);
  for (std::uint64_t i = 1; i <= events; ++i) {
    if (const std::string broken = soak.Step(); !broken.empty()) {
      FAIL() << "seed " << seed << ", event " << i << ", " << broken;
    }
  }
  std::cout << "solved " << soak.Solved() << ", judged " << soak.Judged() << ", time up "
            << soak.TimesUp() << "\n";
  if (events >= 10'000) {
    // A long walk that never reached the ends of a game proved little.
    EXPECT_GT(soak.Judged(), 0);
    EXPECT_GT(soak.TimesUp(), 0);
  }
}

}  // namespace
}  // namespace fifteen
