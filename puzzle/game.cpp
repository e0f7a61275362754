// One game of fifteen: every rule, step by step in the order the game has always run them.
#include "puzzle/game.h"

#include <utility>

#include "clock/time_text.h"

namespace fifteen {

// Runs one game on a shared state that holds the board, the blank's position, the counters and the
// clock, and reports each visible change to the window. A click travels from ButtonClick through
// TryMove to MoveTile, whose recount may set GameOver; the next Timer2Timer tick then stops the
// clock and hands the time to the result table. GameOver locks the board both after a finish and
// while Form4 is open, and NewGame lifts it.
Game::Game(GameWindow& window, ResultTable& results, SeedClock seedClock)
    : window_(window), results_(results), seedClock_(std::move(seedClock)) {}

// The blank is passed on as the text "16" with a false flag, so the window can tell it from a
// tile.
void Game::ShowCell(int row, int column) {
  const std::int32_t value = s_.Board(row, column);
  window_.ShowTileButton(CellButtonNumber(row, column), Decimal(value), value != kBlank);
}

// Any arrangement can be dealt, with no test of solvability. Sliding alone can bring only half of
// them to the usual order; the others end with 14 and 15 swapped, which CountTilesInPlace also
// accepts as finished.
void Game::Shuffle() {
  random_.seed(seedClock_());
  std::array<bool, kCells + 1> taken{};
  for (int row = 1; row <= kSide; ++row) {
    for (int column = 1; column <= kSide; ++column) {
      // 2^32 is a multiple of 16, so the raw draw modulo 16 is uniform, and a seed gives the
      // same board with every standard library.
      std::int32_t value = 0;
      do {
        // A raw draw of 35 gives 35 % 16 + 1 = 4; a value already placed is drawn again.
        value = static_cast<std::int32_t>(random_() % kCells) + 1;
      } while (taken[static_cast<std::size_t>(value)]);
      taken[static_cast<std::size_t>(value)] = true;
      s_.Board(row, column) = value;
      if (value == kBlank) {
        ShowCell(row, column);
        s_.EmptyRow = row;
        s_.EmptyCol = column;
      }
    }
  }
  for (int row = 1; row <= kSide; ++row) {
    for (int column = 1; column <= kSide; ++column) {
      ShowCell(row, column);
    }
  }
}

void Game::ButtonClick(int number) {
  if (s_.GameOver) {
    return;
  }
  window_.SetLabelText(LabelId::Label99, "");
  // Button 7 gives row 6 / 4 + 1 = 2 and column 6 % 4 + 1 = 3.
  s_.ClickRow = (number - 1) / kSide + 1;
  s_.ClickCol = (number - 1) % kSide + 1;
  TryMove();
}

void Game::TryMove() {
  if (CanMove()) {
    MoveTile();
  } else {
    window_.SetLabelText(LabelId::Label99, kCannotMove);
  }
}

// The clicked cell must share a row or column with the blank and lie exactly one step away.
// Clicking the blank itself gives a distance of 0 and is refused.
bool Game::CanMove() const {
  const auto nextTo = [](std::int32_t a, std::int32_t b) { return a == b + 1 || a == b - 1; };
  return (s_.ClickRow == s_.EmptyRow && nextTo(s_.ClickCol, s_.EmptyCol)) ||
         (s_.ClickCol == s_.EmptyCol && nextTo(s_.ClickRow, s_.EmptyRow));
}

void Game::MoveTile() {
  // The tile is copied before its old cell becomes blank, and EmptyRow and EmptyCol change only
  // after both cells are redrawn, since they still name the tile's new cell.
  s_.Board(s_.EmptyRow, s_.EmptyCol) = s_.Board(s_.ClickRow, s_.ClickCol);
  s_.Board(s_.ClickRow, s_.ClickCol) = kBlank;
  ShowCell(s_.EmptyRow, s_.EmptyCol);
  ShowCell(s_.ClickRow, s_.ClickCol);
  s_.EmptyRow = s_.ClickRow;
  s_.EmptyCol = s_.ClickCol;
  ++s_.MoveCount;
  window_.SetLabelText(LabelId::Label2, Decimal(s_.MoveCount));
  CountTilesInPlace();
}

// Recounts from scratch after each move. The blank is never counted, so the usual finish shows 15
// and one with 14 and 15 swapped shows 13.
void Game::CountTilesInPlace() {
  const BoardGrid& b = s_.Board;
  s_.InPlaceCount = 0;
  s_.GameOver = false;
  for (int row = 1; row <= kSide - 1; ++row) {
    for (int column = 1; column <= kSide; ++column) {
      if (b(row, column) == HomeValue(row, column)) {
        ++s_.InPlaceCount;
      }
    }
  }
  if (b(4, 1) == 13) {
    ++s_.InPlaceCount;
  }
  // The finish test stands before 14 and 15 are counted, so their order does not matter.
  if (s_.InPlaceCount == 13 && b(4, 4) == kBlank) {
    // Thirteen means the twelve tiles of the first three rows plus tile 13.
    s_.GameOver = true;
  }
  if (b(4, 2) == 14) {
    ++s_.InPlaceCount;
  }
  if (b(4, 3) == 15) {
    ++s_.InPlaceCount;
  }
  window_.SetLabelText(LabelId::Label4, Decimal(s_.InPlaceCount));
  if (s_.GameOver) {
    window_.SetLabelText(LabelId::Label99, kGameOverText);
  }
}

// Leaves the timer as it is; callers switch it themselves.
void Game::NewGame() {
  window_.SetLabelText(LabelId::Label1, kMovesCaption);
  window_.SetLabelText(LabelId::Label2, "0");
  window_.SetLabelText(LabelId::Label3, kInPlaceCaption);
  window_.SetLabelText(LabelId::Label4, "0");
  window_.SetLabelText(LabelId::Label99, "");
  Shuffle();
  s_.MoveCount = 0;
  s_.InPlaceCount = 0;
  s_.GameOver = false;
  s_.Clock.ResetTime();
  window_.SetLabelText(LabelId::Label5, "");
  s_.TimeUp = false;
}

void Game::N2Click() {
  if (!s_.Timed) {
    NewGame();
    return;
  }
  SetTimerEnabled(false);
  NewGame();
  s_.Clock.ProgressBar1.Position = 0;
  ShowProgressBar();
  SetTimerEnabled(true);
}

void Game::N8Click() {
  s_.GameOver = true;
  // With GameOver set, a further tick would take the unfinished board for a solved one and submit
  // its time.
  SetTimerEnabled(false);
  window_.SetFormVisible(FormId::Form4, true);
}

void Game::ApplySettings(bool timed, int selectedIndex) {
  if (timed) {
    window_.SetTimeControlVisible(true);
    // The list index counts from 0: index 4 gives 5 * 60 = 300 seconds.
    s_.Clock.SetLimit((selectedIndex + 1) * 60);
    ShowProgressBar();
    SetTimerEnabled(true);
    s_.Timed = true;
  } else {
    SetTimerEnabled(false);
    s_.Clock.ProgressBar1.Enabled = false;
    ShowProgressBar();
    window_.SetTimeControlVisible(false);
    s_.Timed = false;
  }
  window_.SetFormVisible(FormId::Form4, false);
  // Also clears the GameOver that N8Click set, which unlocks the new board.
  NewGame();
}

void Game::StopClock() {
  SetTimerEnabled(false);
}

void Game::Timer2Timer() {
  GameClock& clock = s_.Clock;
  std::string words;
  // 1. Count this second.
  if (!s_.TimeUp) {
    clock.CountSecond();
    ShowProgressBar();
    words = clock.Words();
    window_.SetLabelText(LabelId::Label5, words);
  }
  // 2. The limit.
  if (clock.LimitReached()) {
    SetTimerEnabled(false);
    // Setting this here makes step 3 skip, so a board solved during the second that reaches the
    // limit is not submitted.
    s_.TimeUp = true;
    s_.GameOver = true;
    window_.SetLabelText(LabelId::Label99, kTimeIsUp);
  }
  // 3. The board was solved since the last tick: the time, counted with this tick, is judged.
  if (s_.GameOver && !s_.TimeUp) {
    SetTimerEnabled(false);
    window_.SetLabelText(LabelId::Label99, kGameOverText);
    // The pending time must be written before CheckResult, which receives no time of its own.
    clock.WriteClockForm(results_.PendingResult());
    window_.SetLabelText(LabelId::Label5, std::string(kGameTimePrefix) + words);
    // A result that enters opens the name entry through Button17; one too slow shows Form5.
    if (results_.CheckResult()) {
      window_.SetButton17Enabled(true);
      window_.ClickButton17();
    } else {
      window_.SetFormVisible(FormId::Form5, true);
    }
  }
}

// Finds the blank again from the given cells; the move count, GameOver and the clock stay
// unchanged.
void Game::LayBoard(const BoardGrid& board) {
  s_.Board = board;
  for (int row = 1; row <= kSide; ++row) {
    for (int column = 1; column <= kSide; ++column) {
      if (board(row, column) == kBlank) {
        s_.EmptyRow = row;
        s_.EmptyCol = column;
      }
      ShowCell(row, column);
    }
  }
}

void Game::SetTimerEnabled(bool enabled) {
  s_.Clock.Timer2.Enabled = enabled;
  window_.TimerChanged(s_.Clock.Timer2);
}

}  // namespace fifteen
