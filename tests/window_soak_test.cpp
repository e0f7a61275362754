// A seeded random walk over the six real windows, offscreen: clicks on whatever a player could
// click (tile buttons, the menu, the buttons of every open window, a name typed for a new
// champion), clock ticks, and boards one move from solved. After every event it checks the
// windows against the game: the board and its buttons, the counters, the clock and the progress
// bar, which windows are open, the champions table and its file. The seed is printed;
// FIFTEEN_WINDOW_SOAK_SEED replays one and FIFTEEN_WINDOW_SOAK_EVENTS sets the length.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "champions/champions.h"
#include "clock/time_text.h"
#include "fixtures/board_rules.h"
#include "fixtures/board_text.h"
#include "fixtures/champions_rules.h"
#include "fixtures/random_walk.h"
#include "fixtures/six_windows.h"
#include "fixtures/temp_dir.h"
#include "fixtures/window_driving.h"

namespace fifteen {
namespace {

using testing::BoardToText;
using testing::TempDir;
using testing::TypeText;
using testing::Windows;

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Names a player might type: Cyrillic, Latin, blanks, characters windows-1251 lacks.
QString RandomName(std::mt19937_64& rng) {
  static const char* const kPieces[] = {"Вася", "Ёжик", "Anna", " ", "№1", "€", "日本", "-"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  QString name;
  const int count = std::uniform_int_distribution<int>(0, 3)(rng);
  for (int i = 0; i < count; ++i) {
    name += QString::fromUtf8(kPieces[piece(rng)]);
  }
  return name;
}

class WindowSoak {
 public:
  explicit WindowSoak(std::uint64_t seed) : rng_(seed) {
    w_.form1.SetHelpOpener([](const QString&) { return false; });
    w_.form1.show();
    // A message box that waits for an answer would stop the walk: note it and answer it.
    watchdog_.setInterval(50);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        fault_ = "a message box: " + box->text().toStdString();
        box->done(QMessageBox::Ok);
      }
    });
    watchdog_.start();
  }

  // One random event; what broke, or empty.
  std::string Step() {
    RandomEvent();
    QApplication::processEvents();
    std::string broken = fault_.empty() ? CheckInvariants() : fault_;
    if (!broken.empty()) {
      broken = event_ + ": " + broken + "\n  board " + BoardToText(Game().State().Board);
    }
    return broken;
  }

  int Recorded() const { return recorded_; }
  int Cleared() const { return cleared_; }
  int Solved() const { return solved_; }

 private:
  fifteen::Game& Game() { return w_.form1.GameLogic(); }
  const Champions& Table() { return w_.form1.ChampionTable(); }
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  // Clicks the button if a player could; true when it was clicked.
  bool Click(QAbstractButton* button, const char* what) {
    event_ = std::string("click ") + what;
    if (!button->isVisible() || !button->isEnabled()) {
      return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }

  void RandomEvent() {
    // What the player can reach: the controls of the windows that are open.
    std::vector<std::function<void()>> choices;
    const auto add = [&choices](int weight, std::function<void()> f) {
      for (int i = 0; i < weight; ++i) {
        choices.push_back(f);
      }
    };
    TForm1& f1 = w_.form1;
    if (f1.isVisible()) {
      add(40, [this] { ClickTile(); });
      add(4, [this, &f1] { Trigger(f1.N2, "Перемешать"); });
      add(2, [this, &f1] { Trigger(f1.N8, "Время игры"); });
      add(2, [this, &f1] { Trigger(f1.N10, "Чемпионы"); });
      add(1, [this, &f1] {
        QAction* const help[] = {f1.N6, f1.N5, f1.N9, f1.N11};
        Trigger(help[Uniform(0, 3)], "help");
      });
      add(6, [this] { LayNearlySolved(); });
      if (f1.Timer2->isActive()) {
        add(30, [this, &f1] {
          event_ = "tick";
          f1.Timer2Timer();
        });
      }
    }
    if (w_.form4.isVisible()) {
      TForm4& f4 = w_.form4;
      add(3, [this, &f4] { Click(f4.RadioButton1, "Без учёта времени"); });
      add(5, [this, &f4] { Click(f4.RadioButton2, "Выбрать время игры"); });
      add(3, [this, &f4] {
        const int index = Uniform(-1, 14);
        event_ = "choose entry " + std::to_string(index);
        if (f4.ComboBox1->isVisible()) {
          f4.ComboBox1->setCurrentIndex(index);
        }
      });
      add(6, [this, &f4] { Click(f4.Button1, "OK"); });
    }
    if (w_.form2.isVisible()) {
      add(3, [this] { Click(w_.form2.Button1, "Закрыть"); });
      add(1, [this] { Click(w_.form2.Button2, "clear the champions"); });
    }
    if (w_.form3.isVisible()) {
      add(1, [this] { cleared_ += Click(w_.form3.Button1, "Да, удалить!") ? 1 : 0; });
      add(2, [this] { Click(w_.form3.Button2, "do not clear"); });
    }
    if (w_.form6.isVisible()) {
      add(6, [this] {
        const QString name = RandomName(rng_);
        event_ = "type \"" + name.toStdString() + "\"";
        w_.form6.Edit1->clear();
        TypeText(*w_.form6.Edit1, name);
      });
      add(4, [this] { recorded_ += Click(w_.form6.Button1, "OK of the name entry") ? 1 : 0; });
    }
    if (w_.form5.isVisible()) {
      add(1, [this] { Click(w_.form5.RadioButton1, "to the champions"); });
      add(1, [this] { Click(w_.form5.RadioButton2, "back to the game"); });
      add(2, [this] { Click(w_.form5.Button1, "ОК of the too-slow window"); });
    }
    if (QMessageBox* help = w_.form1.HelpMessage(); help != nullptr && help->isVisible()) {
      add(2, [this, help] {
        event_ = "close the help message";
        help->close();
      });
    }
    if (HelpWindow* help = w_.form1.Help(); help != nullptr && help->isVisible()) {
      add(2, [this, help] { Click(help->CloseButton, "close the help window"); });
    }
    if (choices.empty()) {
      event_ = "nothing to click";
      return;
    }
    choices[static_cast<std::size_t>(Uniform(0, static_cast<int>(choices.size()) - 1))]();
  }

  void Trigger(QAction* action, const char* what) {
    event_ = what;
    action->trigger();
  }

  // A neighbour of the blank more often than not, so that tiles really move.
  void ClickTile() {
    const GameState& s = Game().State();
    const auto [row, column] = testing::CellToClick(rng_, s.EmptyRow, s.EmptyCol, 0.7);
    const int n = CellButtonNumber(row, column);
    const bool wasOver = s.GameOver;
    event_ = "click Button" + std::to_string(n);
    QPushButton* button = w_.form1.TileButton(n);
    if (button->isVisible()) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
    solved_ += !wasOver && Game().State().GameOver ? 1 : 0;
  }

  // "Перемешать", and the shuffle happened to deal a board one move from the end.
  void LayNearlySolved() {
    const bool exchanged = Chance(0.5);
    const BoardGrid board = testing::OneMoveFromTheEnd(exchanged, Chance(0.5));
    Trigger(w_.form1.N2, "Перемешать");
    event_ = "Перемешать, then lay " + BoardToText(board);
    Game().LayBoard(board);
  }

  std::string CheckInvariants() {
    const GameState& s = Game().State();
    TForm1& f1 = w_.form1;
    // Before the first game the design captions stand and nothing was dealt.
    const bool started = s.EmptyRow > 0;
    if (started) {
      if (!testing::IsPermutation(s.Board)) {
        return "the board is not a permutation of 1 to 16";
      }
      int hidden = 0;
      for (int row = 1; row <= kSide; ++row) {
        for (int column = 1; column <= kSide; ++column) {
          const QPushButton* button = f1.TileButton(CellButtonNumber(row, column));
          const std::int32_t value = s.Board(row, column);
          if (button->text() != QString::number(value) || button->isHidden() != (value == kBlank)) {
            return button->objectName().toStdString() + " does not show its cell";
          }
          hidden += button->isHidden() ? 1 : 0;
        }
      }
      if (hidden != 1 || !f1.TileButton(CellButtonNumber(s.EmptyRow, s.EmptyCol))->isHidden()) {
        return "not exactly one tile button is hidden at the blank";
      }
      if (f1.Label2->text() != QString::number(s.MoveCount) ||
          f1.Label4->text() != QString::number(s.InPlaceCount)) {
        return "the counters do not show the game's";
      }
      if (s.MoveCount > 0 && s.InPlaceCount != testing::TilesAtHome(s.Board)) {
        return "the in-place counter is not the tiles at home";
      }
    }
    const QString message = f1.Label99->text();
    if (!message.isEmpty() && message != Text(kCannotMove) && message != Text(kGameOverText) &&
        message != Text(kTimeIsUp)) {
      return "the message line shows " + message.toStdString();
    }
    // The states of a game.
    const bool solved = testing::Finished(s.Board) && s.MoveCount > 0;
    if (s.TimeUp && (!s.GameOver || s.Clock.Timer2.Enabled)) {
      return "the time is up but the game is not stopped";
    }
    if (started && s.GameOver && !s.TimeUp && !solved && !w_.form4.isVisible()) {
      return "the board is locked for no reason";
    }
    if (f1.Timer2->isActive() != s.Clock.Timer2.Enabled) {
      return "Timer2 does not run as the game says";
    }
    if (s.Clock.Timer2.Enabled && (!s.Timed || (s.GameOver && !solved))) {
      return "the clock runs outside a timed game";
    }
    // The clock group and the progress bar.
    const ProgressBar& bar = s.Clock.ProgressBar1;
    if (f1.GroupBox1->isHidden() == s.Timed || f1.ProgressBar1->isHidden() == s.Timed) {
      return "the time-control group does not follow the mode";
    }
    if (bar.Position > bar.Max || f1.ProgressBar1->value() > f1.ProgressBar1->maximum() ||
        // A limit of 0 is drawn as an empty bar of 0 to 1, not as Qt's busy indicator.
        (s.Timed && (f1.ProgressBar1->value() != bar.Position ||
                     f1.ProgressBar1->maximum() != std::max(bar.Max, 1)))) {
      return "the progress bar passed its maximum or does not show the game's: " +
             std::to_string(f1.ProgressBar1->value()) + "/" +
             std::to_string(f1.ProgressBar1->maximum()) + " for " + std::to_string(bar.Position) +
             "/" + std::to_string(bar.Max);
    }
    if (s.Timed) {
      if (bar.Max > 0 && s.Clock.Minutes * 60 + s.Clock.Seconds != bar.Position) {
        return "the clock and the progress bar do not count the same ticks";
      }
      std::string words;
      FormatTime(s.Clock.Minutes, s.Clock.Seconds, kWordsForm, words);
      const QString line = f1.Label5->text();
      if (line != Text(words) && line != Text(std::string(kGameTimePrefix) + words)) {
        return "the clock line shows " + line.toStdString();
      }
    }
    // The windows.
    // The main window is hidden only while the name entry is open (the champions window's
    // "Закрыть" and the too-slow window's "ОК" may bring it back meanwhile).
    if (!f1.isVisible() && !w_.form6.isVisible()) {
      return "the main window is hidden with no name entry open";
    }
    if (f1.Button17->isVisible()) {
      return "Button17 is visible";
    }
    // The champions table, and its file.
    if (std::string broken = testing::RankingFault(Table()); !broken.empty()) {
      return broken;
    }
    return testing::FileFault(Table());
  }

  std::mt19937_64 rng_;
  Windows w_;
  QTimer watchdog_;
  std::string fault_;
  std::string event_;
  int recorded_ = 0;
  int cleared_ = 0;
  int solved_ = 0;
};

TEST(WindowSoak, RandomClicksKeepEveryRule) {
  const std::uint64_t seed =
      testing::EnvNumber("FIFTEEN_WINDOW_SOAK_SEED").value_or(std::random_device{}());
  const std::uint64_t events = testing::EnvNumber("FIFTEEN_WINDOW_SOAK_EVENTS").value_or(10'000);
  std::cout << "window soak seed " << seed << " (replay: FIFTEEN_WINDOW_SOAK_SEED=" << seed << "), "
            << events << " events\n";
  const TempDir dir = TempDir::AsWorkingDirectory();  // where the game keeps its champions file
  {
    WindowSoak soak(seed);
    for (std::uint64_t i = 1; i <= events; ++i) {
      if (const std::string broken = soak.Step(); !broken.empty()) {
        ADD_FAILURE() << "seed " << seed << ", event " << i << ", " << broken;
        break;
      }
    }
    std::cout << "solved " << soak.Solved() << ", recorded " << soak.Recorded() << ", cleared "
              << soak.Cleared() << "\n";
    if (events >= 5'000) {
      // A long walk that never reached the name entry proved little.
      EXPECT_GT(soak.Recorded(), 0);
    }
  }
}

}  // namespace
}  // namespace fifteen
