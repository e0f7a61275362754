// How long the game's rules take, without any window: a tile click, a new game with its shuffle,
// a clock tick and the time texts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "clock/time_text.h"
#include "puzzle/game.h"

namespace fifteen {
namespace {

// A main window that draws nothing, so that only the rules are timed.
class NullWindow : public GameWindow {
 public:
  void ShowTileButton(int number, std::string_view caption, bool visible) override {
    benchmark::DoNotOptimize(number);
    benchmark::DoNotOptimize(caption.data());
    benchmark::DoNotOptimize(visible);
  }
  void SetLabelText(LabelId label, std::string_view text) override {
    benchmark::DoNotOptimize(label);
    benchmark::DoNotOptimize(text.data());
  }
  void SetTimeControlVisible(bool) override {}
  void ProgressBarChanged(const ProgressBar& bar) override { benchmark::DoNotOptimize(&bar); }
  void TimerChanged(const Timer& timer) override { benchmark::DoNotOptimize(&timer); }
  void SetButton17Enabled(bool) override {}
  void ClickButton17() override {}
  void SetFormVisible(FormId, bool) override {}
};

class NullResults : public ResultTable {
 public:
  std::string& PendingResult() override { return pending_; }
  bool CheckResult() override { return false; }

 private:
  std::string pending_;
};

// A game with a seed clock that gives a different board every shuffle.
struct Bench {
  NullWindow window;
  NullResults results;
  std::uint32_t seed = 0;
  Game game{window, results, [this] { return seed++; }};
};

// A board far from solved with the blank at row 2, column 2: clicking button 7 and then button 6
// slides one tile to and fro, so every click is an accepted move and the game never ends.
BoardGrid FarFromSolved() {
  BoardGrid b;
  b.Cells = {15, 14, 13, 12, 11, 16, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  return b;
}

void BM_TileClickMove(benchmark::State& state) {
  Bench b;
  b.game.NewGame();
  b.game.LayBoard(FarFromSolved());
  int button = 7;
  for (auto _ : state) {
    b.game.ButtonClick(button);
    button = button == 7 ? 6 : 7;
  }
  if (b.game.State().MoveCount != static_cast<std::int32_t>(state.iterations())) {
    state.SkipWithError("a click was not a move");
  }
}
BENCHMARK(BM_TileClickMove);

// A click on a tile that cannot move: the refusal message only.
void BM_TileClickRefused(benchmark::State& state) {
  Bench b;
  b.game.NewGame();
  b.game.LayBoard(FarFromSolved());
  for (auto _ : state) {
    b.game.ButtonClick(16);
  }
  if (b.game.State().MoveCount != 0) {
    state.SkipWithError("a refused click moved a tile");
  }
}
BENCHMARK(BM_TileClickRefused);

void BM_NewGame(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.game.NewGame();
    benchmark::DoNotOptimize(b.game.State().Board);
  }
}
BENCHMARK(BM_NewGame);

// "Перемешать" in timed mode: the clock stopped and restarted around the new game.
void BM_ShuffleTimed(benchmark::State& state) {
  Bench b;
  b.game.ApplySettings(true, 14);
  for (auto _ : state) {
    b.game.N2Click();
  }
}
BENCHMARK(BM_ShuffleTimed);

// A tick of a running timed game: the progress bar, the clock and its words in the clock line.
// The limit is set past what the loop reaches, so that every tick counts and none ends the game.
void BM_ClockTick(benchmark::State& state) {
  Bench b;
  b.game.ApplySettings(true, 1'000'000);
  for (auto _ : state) {
    b.game.Timer2Timer();
  }
  if (b.game.State().TimeUp) {
    state.SkipWithError("the time ran out");
  }
}
BENCHMARK(BM_ClockTick);

// Both forms over every minute and second of the longest limit, in turn.
void BM_FormatTime(benchmark::State& state) {
  const auto form = static_cast<std::uint8_t>(state.range(0));
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  for (auto _ : state) {
    std::string text;
    FormatTime(minutes, seconds, form, text);
    benchmark::DoNotOptimize(text.data());
    if (++seconds == 60) {
      seconds = 0;
      minutes = static_cast<std::uint8_t>((minutes + 1) % 16);
    }
  }
  state.SetLabel(form == kWordsForm ? "words" : "clock");
}
BENCHMARK(BM_FormatTime)->Arg(kWordsForm)->Arg(kClockForm);

}  // namespace
}  // namespace fifteen
