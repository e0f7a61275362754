// How well the main window's clock keeps time: a timed game in the real window (offscreen),
// every tick of Timer2 stamped with the steady clock, and its drift from 955 ms × n. Beside it,
// started at the same moment in the same event loop, runs a bare precise QTimer of the same
// period: the toolkit's floor, hit by the same noise.
//
//   clock_drift [TICKS]     (default 60; the run takes TICKS × 955 ms)
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "forms/game_board.h"
#include "forms/start_up.h"
#include "puzzle/game.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Drift {
  double last = 0;    // ms, the last tick's
  double maxAbs = 0;  // ms, the largest of any tick
  double median = 0;  // ms, over all ticks
};

// Drift of tick n (1-based) from start + n × interval, in milliseconds.
Drift Measure(Clock::time_point start, const std::vector<Clock::time_point>& ticks) {
  std::vector<double> drifts;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const auto due =
        start + std::chrono::milliseconds(fifteen::kTickInterval * static_cast<int>(i + 1));
    drifts.push_back(std::chrono::duration<double, std::milli>(ticks[i] - due).count());
  }
  Drift d;
  if (drifts.empty()) {
    return d;
  }
  d.last = drifts.back();
  for (double x : drifts) {
    d.maxAbs = std::max(d.maxAbs, std::abs(x));
  }
  std::sort(drifts.begin(), drifts.end());
  d.median = drifts[drifts.size() / 2];
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 60;
  if (wanted < 1) {
    std::fprintf(stderr, "usage: clock_drift [TICKS]\n");
    return 2;
  }
  const auto count = static_cast<std::size_t>(wanted);
  QApplication app(argc, argv);
  // The window loads and may create toppop.res in the working directory: keep it out of ours.
  QTemporaryDir dir;
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
    std::fprintf(stderr, "clock_drift: no temporary directory\n");
    return 1;
  }
  const std::unique_ptr<fifteen::Forms> forms = fifteen::SetUpGame();
  fifteen::TForm1& form = forms->Form1();
  form.show();

  std::vector<Clock::time_point> ours;
  std::vector<Clock::time_point> bare;
  ours.reserve(count);
  bare.reserve(count);
  const auto done = [&] {
    if (ours.size() >= count && bare.size() >= count) {
      QApplication::quit();
    }
  };
  // Connected after the window's own handler, so each stamp follows the game's tick.
  QObject::connect(form.Timer2, &QTimer::timeout, [&] {
    ours.push_back(Clock::now());
    done();
  });
  QTimer reference;
  reference.setTimerType(Qt::PreciseTimer);
  reference.setInterval(fifteen::kTickInterval);
  QObject::connect(&reference, &QTimer::timeout, [&] {
    bare.push_back(Clock::now());
    done();
  });

  Clock::time_point oursStart;
  Clock::time_point bareStart;
  QTimer::singleShot(0, [&] {
    // "OK" of the settings window with "15 минут": the clock starts with the new game.
    oursStart = Clock::now();
    form.GameLogic().ApplySettings(true, 14);
    bareStart = Clock::now();
    reference.start();
  });
  QApplication::exec();

  if (form.GameLogic().State().GameOver) {
    std::fprintf(stderr, "clock_drift: the game ended during the measurement\n");
    return 1;
  }
  const Drift o = Measure(oursStart, ours);
  const Drift b = Measure(bareStart, bare);
  std::printf("clock drift over %zu ticks of %d ms (ms; positive = late)\n", count,
              fifteen::kTickInterval);
  std::printf("| timer | last tick | max abs | median |\n|---|---|---|---|\n");
  std::printf("| Timer2 in the game window | %.2f | %.2f | %.2f |\n", o.last, o.maxAbs, o.median);
  std::printf("| bare precise QTimer | %.2f | %.2f | %.2f |\n", b.last, b.maxAbs, b.median);
  std::printf("target: drift under 10 ms: %s (max abs %.2f ms)\n",
              o.maxAbs < 10 ? "met" : "NOT met", o.maxAbs);
  return 0;
}
