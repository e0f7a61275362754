// first_open: how long the player waits the first time each hidden window opens, now that a
// window is built only when first asked for: from the command to the window's first paint,
// building included, in a fresh process for every run (a second opening builds nothing).
//
//   first_open [RUNS]        (default 15; on $DISPLAY if set, else offscreen)
//
// The openings, each from the state in which a player first meets it:
//   settings            "Время игры" right after the start;
//   champions           "Чемпионы" right after the start;
//   name entry          a won timed game (the settings window is built);
//   too slow            a timed game too slow for the table (the settings window is built);
//   clear confirmation  "Очистить список" in the champions window.
// Goal: under one frame, 16 ms.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "forms/error.h"
#include "forms/game_board.h"
#include "forms/lose_dialog.h"
#include "forms/plain_window.h"
#include "forms/set_up.h"
#include "forms/start_up.h"
#include "forms/top.h"
#include "forms/win_dialog.h"

namespace {

// True once the watched window has been painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget& window) : window_(window) { window.installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint) {
      painted = true;
    }
    return false;
  }

 private:
  QWidget& window_;
};

void UntilPainted(const PaintWatch& watch) {
  QElapsedTimer limit;
  limit.start();
  while (!watch.painted && limit.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

struct Opening {
  const char* name;
  // What the player has done before: built windows stay built.
  std::function<void(fifteen::Forms&)> before;
  // The command, and the window it opens.
  std::function<QWidget&(fifteen::Forms&)> open;
};

// One opening in this process: milliseconds from the command to the window's first paint.
double Measure(const Opening& opening, int argc, char** argv) {
  QApplication app(argc, argv);
  const std::unique_ptr<fifteen::Forms> forms = fifteen::SetUpGame();
  fifteen::TForm1& main = forms->Form1();
  {
    PaintWatch board(main);
    main.show();
    UntilPainted(board);
  }
  opening.before(*forms);
  QApplication::processEvents();
  QElapsedTimer clock;
  clock.start();
  QWidget& window = opening.open(*forms);
  PaintWatch first(window);
  UntilPainted(first);
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return first.painted ? ms : -1;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The game plays in a scratch directory: it reads and writes its champions file there.
  char tmpl[] = "/tmp/first_open.XXXXXX";
  if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) {
    std::perror("first_open: scratch directory");
    return 2;
  }
  qputenv("XDG_RUNTIME_DIR", tmpl);
  using fifteen::Forms;
  const auto nothing = [](Forms&) {};
  const auto timedGame = [](Forms& forms) { forms.Form4(); };
  const std::vector<Opening> openings = {
      {"settings", nothing,
       [](Forms& forms) -> QWidget& {
         forms.Form1().N8->trigger();
         return forms.Form4();
       }},
      {"champions", nothing,
       [](Forms& forms) -> QWidget& {
         forms.Form1().N10->trigger();
         return forms.Form2();
       }},
      {"name entry", timedGame,
       [](Forms& forms) -> QWidget& {
         forms.Form1().SetButton17Enabled(true);
         forms.Form1().ClickButton17();
         return forms.Form6();
       }},
      {"too slow", timedGame,
       [](Forms& forms) -> QWidget& {
         fifteen::OpenIfHidden(&forms.Form5());
         return forms.Form5();
       }},
      {"clear confirmation", [](Forms& forms) { forms.Form1().N10->trigger(); },
       [](Forms& forms) -> QWidget& {
         forms.Form2().Button2->click();
         return forms.Form3();
       }},
  };
  std::printf("# first_open: %d fresh processes per opening, platform %s; command to first paint\n",
              runs,
              qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")).toUtf8().constData());
  bool allUnder = true;
  for (const Opening& opening : openings) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      int fds[2];
      if (pipe(fds) != 0) {
        return 2;
      }
      const pid_t child = fork();
      if (child == 0) {
        close(fds[0]);
        // The toolkit's remarks (no raise() offscreen) are no figures.
        if (std::freopen("/dev/null", "w", stderr) == nullptr) {
          _exit(1);
        }
        const double t = Measure(opening, argc, argv);
        const ssize_t written = write(fds[1], &t, sizeof t);
        _exit(written == sizeof t ? 0 : 1);
      }
      close(fds[1]);
      double t = -1;
      if (read(fds[0], &t, sizeof t) != sizeof t) {
        t = -1;
      }
      close(fds[0]);
      waitpid(child, nullptr, 0);
      if (t >= 0) {
        ms.push_back(t);
      }
    }
    if (ms.empty()) {
      std::printf("%-20s never painted\n", opening.name);
      allUnder = false;
      continue;
    }
    const double max = Percentile(ms, 1.0);
    allUnder = allUnder && max < 16.0;
    std::printf("%-20s median %.2f ms, min %.2f, p90 %.2f, max %.2f (%zu runs)\n", opening.name,
                Percentile(ms, 0.5), Percentile(ms, 0.0), Percentile(ms, 0.9), max, ms.size());
  }
  std::printf("goal: every first opening under one frame (16 ms): %s\n",
              allUnder ? "met" : "NOT met");
  std::error_code ignored;
  std::filesystem::remove_all(tmpl, ignored);
  return 0;
}
