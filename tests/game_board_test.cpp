// The main window on real widgets: its controls, the menu, the tiles, the clock, the exit and
// help. The rules behind them are the logic's and are tested there; this checks the wiring.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMargins>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/board_text.h"
#include "fixtures/fake_store.h"
#include "fixtures/game_windows.h"
#include "fixtures/modal_boxes.h"
#include "fixtures/six_windows.h"
#include "fixtures/window_driving.h"
#include "forms/champions_thread.h"
#include "forms/forms.h"
#include "forms/session_end.h"
#include "forms/start_up.h"
#include "forms/top.h"

namespace fifteen {
namespace {

using testing::BoardFromText;
using testing::BoardToText;
using testing::TempDir;

class MainWindow : public testing::GameWindows {};

TEST_F(MainWindow, OpensWithEveryControlInItsPlace) {
  struct Place {
    const char* name;
    QRect geometry;
    bool visible;
  };
  const Place places[] = {
      {"Label99", {0, 0, 297, 17}, true},          {"Bevel2", {0, 0, 313, 1}, true},
      {"Bevel1", {56, 16, 201, 201}, true},        {"Button1", {64, 24, 41, 41}, true},
      {"Button4", {208, 24, 41, 41}, true},        {"Button6", {112, 72, 41, 41}, true},
      {"Button11", {160, 120, 41, 41}, true},      {"Button13", {64, 168, 41, 41}, true},
      {"Button16", {208, 168, 41, 41}, false},     {"Button17", {280, 24, 17, 17}, false},
      {"GroupBox1", {8, 272, 297, 65}, false},     {"Label5", {8, 40, 281, 16}, false},
      {"ProgressBar1", {16, 288, 281, 17}, false},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    const auto* control = form1->findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), p.geometry);
    EXPECT_EQ(control->isVisibleTo(form1.get()), p.visible);
  }
  for (const char* name : {"Label1", "Label2", "Label3", "Label4", "MainMenu1", "Timer2", "N1",
                           "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10", "N11"}) {
    EXPECT_NE(form1->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(form1->Label2->pos(), QPoint(280, 224));
  EXPECT_EQ(form1->Label3->pos(), QPoint(16, 248));
  EXPECT_FALSE(form1->Button17->isEnabled());
  EXPECT_FALSE(form1->ProgressBar1->isEnabled());
  EXPECT_EQ(form1->ProgressBar1->maximum(), 100);
}

TEST_F(MainWindow, StartsLockedLookingSolvedWithEmptyTexts) {
  EXPECT_EQ(form1->windowTitle(), QStringLiteral("Игра  << Пятнадцать >>"));
  EXPECT_EQ(ShownBoard(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .");
  EXPECT_EQ(form1->Button16->text(), QStringLiteral("16"));
  for (const QLabel* label : {form1->Label1, form1->Label2, form1->Label3, form1->Label4,
                              form1->Label5, form1->Label99}) {
    EXPECT_EQ(Text(label), "") << label->objectName().toStdString();
  }
  EXPECT_EQ(form1->centralWidget()->size(), QSize(313, 264));
  EXPECT_EQ(ClientHeight(), 264);
  EXPECT_EQ(form1->width(), 313);
  EXPECT_FALSE(form1->Timer2->isActive());
  EXPECT_EQ(form1->Timer2->timerType(), Qt::PreciseTimer);
  EXPECT_EQ(form1->focusWidget(), form1->Button1);

  // The board is locked until the first new game: clicks change nothing, not even the message.
  Click(form1->Button12);
  Click(form1->Button15);
  EXPECT_EQ(ShownBoard(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .");
  EXPECT_EQ(Text(form1->Label99), "");
  EXPECT_EQ(Text(form1->Label2), "");
}

TEST_F(MainWindow, FixedBorderWithSystemMenuAndCloseBoxOnly) {
  const Qt::WindowFlags flags = form1->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form1->minimumSize(), form1->maximumSize());
  EXPECT_FALSE(form1->windowIcon().isNull());
  EXPECT_EQ(form1->windowIcon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(MainWindow, FontsAreTheSubstitutesWithCyrillic) {
  struct Case {
    const QWidget* control;
    const char* family;
    int pixels;
    bool bold;
  };
  const Case cases[] = {
      {form1->Label99, "Liberation Serif", 16, true},
      {form1->Button7, "Liberation Sans", 13, true},
      {form1->Label3, "Liberation Sans", 13, true},
      {form1->Label5, "Liberation Sans", 13, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    const QFontInfo font(c.control->font());
    EXPECT_EQ(font.family(), QString::fromLatin1(c.family));
    EXPECT_EQ(font.pixelSize(), c.pixels);
    EXPECT_EQ(font.bold(), c.bold);
  }
  EXPECT_EQ(form1->Label99->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(form1->Label5->palette().color(QPalette::WindowText), QColor(Qt::blue));
  // The menus keep the desktop's plain face.
  EXPECT_FALSE(form1->MainMenu1->font().bold());
}

TEST_F(MainWindow, TheMessageAndTheClockLineAreCentred) {
  form1->GameLogic().ApplySettings(true, 0);  // the clock line shows
  form1->Timer2->stop();
  struct Case {
    QLabel* label;
    LabelId id;
    const char* text;
  };
  const Case cases[] = {
      {form1->Label99, LabelId::Label99, "Игра закончена !!!"},
      {form1->Label5, LabelId::Label5, "Время игры  5 секунд"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->objectName().toStdString());
    form1->SetLabelText(c.id, c.text);
    // Where the letters are: the columns that hold a pixel of the text's colour.
    const QImage image = c.label->grab().toImage();
    const QColor ink = c.label->palette().color(QPalette::WindowText);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
                std::abs(pixel.blue() - ink.blue()) <
            150) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    ASSERT_LE(left, right) << "no text drawn";
    const int before = left;
    const int after = image.width() - 1 - right;
    EXPECT_LE(std::abs(before - after), 2)
        << before << " px free before the text, " << after << " after";
  }
}

TEST_F(MainWindow, ShuffleStartsAGameTheButtonsShow) {
  form1->N2->trigger();
  EXPECT_EQ(Text(form1->Label1), "Количество ходов :");
  EXPECT_EQ(Text(form1->Label2), "0");
  EXPECT_EQ(Text(form1->Label3), "Количество фишек на своих местах :");
  EXPECT_EQ(Text(form1->Label4), "0");
  EXPECT_EQ(ShownBoard(), BoardToText(form1->GameLogic().State().Board));
  EXPECT_FALSE(form1->GameLogic().State().GameOver);
  // The counters grow to the right from where they stand.
  EXPECT_EQ(form1->Label2->pos(), QPoint(280, 224));
  EXPECT_GT(form1->Label3->width(), 0);
  EXPECT_LE(form1->Label3->geometry().right(), 280) << "the caption runs into the counter";
}

TEST_F(MainWindow, ClicksMoveTilesCountAndRefuse) {
  form1->N2->trigger();
  form1->GameLogic().LayBoard(
      BoardFromText(" 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13  . 14 15"));
  ASSERT_EQ(ShownBoard(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 . 14 15");
  struct Step {
    int button;
    const char* board;
    const char* moves;
    const char* inPlace;
    const char* message;
  };
  const Step steps[] = {
      {1, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 . 14 15", "0", "0", "Переставить нельзя !!!"},
      {15, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15", "1", "14", ""},
      {11, "1 2 3 4 / 5 6 7 8 / 9 10 . 12 / 13 14 11 15", "2", "13", ""},
      {13, "1 2 3 4 / 5 6 7 8 / 9 10 . 12 / 13 14 11 15", "2", "13", "Переставить нельзя !!!"},
      {15, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15", "3", "14", ""},
      {16, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .", "4", "15", "Игра закончена !!!"},
      {15, "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .", "4", "15", "Игра закончена !!!"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "Button" << s.button);
    Click(form1->TileButton(s.button));
    EXPECT_EQ(ShownBoard(), s.board);
    EXPECT_EQ(Text(form1->Label2), s.moves);
    EXPECT_EQ(Text(form1->Label4), s.inPlace);
    EXPECT_EQ(Text(form1->Label99), s.message);
  }
}

TEST_F(MainWindow, TheKeyboardPressesTheTileWithTheFocus) {
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    form1->N2->trigger();
    form1->GameLogic().LayBoard(
        BoardFromText(" 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15"));
    form1->Button16->setFocus();
    QTest::keyClick(form1->Button16, key);
    EXPECT_EQ(ShownBoard(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 15 .");
    EXPECT_EQ(Text(form1->Label2), "1");
  }
}

TEST_F(MainWindow, TheTabKeyVisitsOnlyTheVisibleTilesInOrder) {
  form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  form1->N2->trigger();
  form1->GameLogic().LayBoard(
      BoardFromText(" 1  2  3  4 /  5  .  7  8 /  9 10 11 12 / 13 14 15  6"));
  form1->Button5->setFocus();
  QTest::keyClick(form1->Button5, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form1->Button7) << "the hidden Button6 is skipped";
  form1->Button15->setFocus();
  QTest::keyClick(form1->Button15, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form1->Button16);
}

TEST_F(MainWindow, TheTabOrderRunsOverTheTilesThenTheTimeControlToButton17) {
  // The order as the window declares it, whether or not a control can take the focus now.
  std::vector<std::string> order;
  QWidget* widget = form1->Button1;
  do {
    const QString name = widget->objectName();
    if (name.startsWith(QStringLiteral("Button")) || name == QStringLiteral("ProgressBar1") ||
        name == QStringLiteral("GroupBox1")) {
      order.push_back(name.toStdString());
    }
    widget = widget->nextInFocusChain();
  } while (widget != form1->Button1 && order.size() < 100);
  std::vector<std::string> expected;
  for (int n = 1; n <= 16; ++n) {
    expected.push_back("Button" + std::to_string(n));
  }
  expected.insert(expected.end(), {"ProgressBar1", "GroupBox1", "Button17"});
  EXPECT_EQ(order, expected);
}

// A timed game of one minute, driven tick by tick.
class TimedGame : public MainWindow {
 protected:
  TimedGame() {
    form1->GameLogic().ApplySettings(true, 0);
    form1->GameLogic().LayBoard(
        BoardFromText(" 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15"));
  }
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) {
      form1->Timer2Timer();
    }
  }
};

TEST_F(TimedGame, TheRealTimerDrivesTheClock) {
  EXPECT_TRUE(form1->Timer2->isActive());
  EXPECT_EQ(form1->Timer2->interval(), kTickInterval);
  // A shorter period, so that the test need not wait a game second.
  form1->Timer2->start(1);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !form1->Label5->text().isEmpty(); }, 2000));
  form1->Timer2->stop();
  EXPECT_GE(form1->ProgressBar1->value(), 1);
}

TEST_F(TimedGame, TicksFillTheBarAndTheTimeRunsOut) {
  struct Step {
    int ticks;  // ticks since the game began
    const char* clock;
    int bar;
    const char* message;
    bool running;
  };
  const Step steps[] = {
      {1, " 1 секунда", 1, "", true},
      {2, " 2 секунды", 2, "", true},
      {59, " 59 секунд", 59, "", true},
      {60, "1 минута", 60, "Ваше время истекло", false},
  };
  int done = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ticks);
    Tick(s.ticks - done);
    done = s.ticks;
    EXPECT_EQ(Text(form1->Label5), s.clock);
    EXPECT_EQ(form1->ProgressBar1->value(), s.bar);
    EXPECT_EQ(form1->ProgressBar1->maximum(), 60);
    EXPECT_EQ(Text(form1->Label99), s.message);
    EXPECT_EQ(form1->Timer2->isActive(), s.running);
  }
  Click(form1->Button16);
  EXPECT_EQ(ShownBoard(), "1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 14 . 15") << "locked";
}

TEST_F(TimedGame, ShuffleRestartsTheClockForAFullPeriod) {
  Tick(5);
  QTest::qWait(200);
  form1->N2->trigger();
  EXPECT_EQ(Text(form1->Label5), "");
  EXPECT_EQ(form1->ProgressBar1->value(), 0);
  EXPECT_TRUE(form1->Timer2->isActive());
  EXPECT_GT(form1->Timer2->remainingTime(), kTickInterval - 100);
}

TEST_F(TimedGame, ASolvedGameIsJudgedAtTheNextTickAndAsksForTheName) {
  QWidget nameEntry;
  forms.Put(FormId::Form6, &nameEntry);
  Click(form1->Button16);
  EXPECT_EQ(Text(form1->Label99), "Игра закончена !!!");
  EXPECT_EQ(Text(form1->Label5), "") << "the clock line changes only at the next tick";
  Tick();
  forms.Put(FormId::Form6, nullptr);
  EXPECT_EQ(Text(form1->Label5), "Время игры  1 секунда");
  EXPECT_FALSE(form1->Timer2->isActive());
  EXPECT_EQ(form1->ChampionTable().ChampionTimes()[0], "00:01");
  // An empty table takes any time: Button17 is enabled and clicked, and stays hidden.
  EXPECT_TRUE(form1->Button17->isEnabled());
  EXPECT_FALSE(form1->Button17->isVisible());
  EXPECT_FALSE(form1->isVisible());
  EXPECT_TRUE(nameEntry.isVisible());
}

TEST_F(MainWindow, Button17IsPressedOnlyWhileEnabled) {
  QWidget nameEntry;
  forms.Put(FormId::Form6, &nameEntry);
  form1->ClickButton17();
  EXPECT_TRUE(form1->isVisible()) << "a disabled Button17 does nothing";
  form1->SetButton17Enabled(true);
  form1->ClickButton17();
  forms.Put(FormId::Form6, nullptr);
  EXPECT_FALSE(form1->isVisible());
  EXPECT_TRUE(nameEntry.isVisible());
}

TEST_F(MainWindow, WindowsAreShownInFrontAndHidden) {
  QWidget champions;
  forms.Put(FormId::Form2, &champions);
  form1->SetFormVisible(FormId::Form2, true);
  EXPECT_TRUE(champions.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &champions; }));
  form1->SetFormVisible(FormId::Form2, false);
  EXPECT_FALSE(champions.isVisible());
  form1->N10->trigger();
  EXPECT_TRUE(champions.isVisible());

  // A window that does not exist is simply not shown, and none other in its place.
  champions.hide();
  forms.Put(FormId::Form2, nullptr);
  const auto shownWindows = [] {
    QWidgetList shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) {
        shown.push_back(window);
      }
    }
    return shown;
  };
  const QWidgetList before = shownWindows();
  ASSERT_EQ(before, QWidgetList{form1.get()});
  form1->SetFormVisible(FormId::Form3, true);
  form1->N10->trigger();
  EXPECT_EQ(shownWindows(), before);
  EXPECT_FALSE(champions.isVisible());
}

TEST(QtTexts, TheToolkitsOwnTextsAreRussianToo) {
  // The edit menu of the name field and the buttons of the error boxes come from Qt itself.
  QLineEdit field;
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  ASSERT_FALSE(menu->actions().isEmpty());
  const QString undo = menu->actions().first()->text();
  EXPECT_TRUE(std::any_of(undo.begin(), undo.end(), [](QChar c) {
    return c.script() == QChar::Script_Cyrillic;
  })) << undo.toStdString();
}

TEST_F(MainWindow, TimeSettingsLockTheBoardAndStopTheClock) {
  form1->GameLogic().ApplySettings(true, 2);
  ASSERT_TRUE(form1->Timer2->isActive());
  form1->N8->trigger();
  EXPECT_TRUE(form4->isVisible());
  EXPECT_FALSE(form1->Timer2->isActive());
  const std::string board = ShownBoard();
  Click(form1->Button1);
  Click(form1->Button2);
  EXPECT_EQ(ShownBoard(), board);
}

// Runs the application's message loop as main() does, until something ends it; a loop still
// running after five seconds ends with 99.
int RunMessageLoop() {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(5000);
  return QApplication::exec();
}

TEST_F(MainWindow, CloseBoxAndExitStopTheClockAndEndTheApplication) {
  struct Case {
    const char* name;
    std::function<void(TForm1&)> leave;
  };
  const Case cases[] = {
      {"close box", [](TForm1& form) { form.close(); }},
      {"Выход", [](TForm1& form) { form.N3->trigger(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form1->show();
    form1->GameLogic().ApplySettings(true, 0);
    ASSERT_TRUE(form1->Timer2->isActive());
    QTimer::singleShot(0, [this, &c] { c.leave(*form1); });
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(form1->Timer2->isActive());
    EXPECT_FALSE(form1->GameLogic().State().Clock.Timer2.Enabled);
  }
}

// The results whose save failed are tried once more as the game ends; those still lost are
// named, with the file, before it ends. With none, the end asks nothing of the file.
TEST(MainWindowEnd, AResultThatCouldNotBeSavedIsTriedAgainAndNamedWhenLost) {
  struct Case {
    const char* name;
    bool pending;
    bool lastTryFails;
  };
  const Case cases[] = {
      {"nothing pending", false, false},
      {"saved at the end", true, false},
      {"lost", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = std::make_unique<testing::FakeStore>();
    testing::FakeStore& store = *made;
    testing::FormTable none;
    TForm1 form(none, std::move(made));
    form.show();
    Champions& table = form.ChampionTable();
    ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
    if (c.pending) {
      store.refuseUpdates = 1;
      table.PendingResult() = "01:00";
      table.SetNewChampionName("Оля");
      EXPECT_TRUE(table.RecordChampion().outcome.Failed());
    }
    const int updates = store.updates;
    store.refuseUpdates = c.lastTryFails ? 1 : 0;
    testing::MessageBoxWatcher box;
    QTimer::singleShot(0, [&form] { form.N3->trigger(); });
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(store.updates, updates + (c.pending ? 1 : 0));
    if (c.lastTryFails) {
      EXPECT_EQ(box.Title(), "Ошибка");
      EXPECT_EQ(box.Text(),
                "Результат «Оля» (01:00) не удалось записать в файл /home/player/toppop.res, и с "
                "закрытием игры он пропадёт. " +
                    store.refusal);
    } else {
      EXPECT_EQ(box.Title(), "") << box.Text();
      EXPECT_EQ(store.stored.Get().size(), c.pending ? 1u : 0u);
    }
  }
}

// The session ends the game (a logout's SIGTERM or SIGHUP, Ctrl+C's SIGINT): it ends as «Выход»
// does, the result whose save failed tried once more; a result lost after all is named in the
// box and on the standard error, where a player whose display goes with the session still finds
// it. The display's own end does the same with no box.
TEST(MainWindowEnd, TheSessionsEndSavesAsExitDoes) {
  struct Case {
    const char* name;
    int signal;  // 0: the display is gone
    bool lastTryFails;
  };
  const Case cases[] = {
      {"SIGTERM, saved at the end", SIGTERM, false},
      {"SIGHUP, lost", SIGHUP, true},
      {"SIGINT, lost", SIGINT, true},
      {"the display gone, saved at the end", 0, false},
      {"the display gone, lost", 0, true},
  };
  const std::string lostText =
      "Результат «Оля» (01:00) не удалось записать в файл /home/player/toppop.res, и с "
      "закрытием игры он пропадёт. Не удалось записать файл /home/player/toppop.res: диск "
      "заполнен.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = std::make_unique<testing::FakeStore>();
    testing::FakeStore& store = *made;
    testing::FormTable none;
    TForm1 form(none, std::move(made));
    const std::unique_ptr<QObject> session = EndWithTheSession(form);
    form.show();
    Champions& table = form.ChampionTable();
    ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
    store.refuseUpdates = 1;
    table.PendingResult() = "01:00";
    table.SetNewChampionName("Оля");
    EXPECT_TRUE(table.RecordChampion().outcome.Failed());
    store.refuseUpdates = c.lastTryFails ? 1 : 0;
    ::testing::internal::CaptureStderr();
    if (c.signal != 0) {
      testing::MessageBoxWatcher box;
      QTimer::singleShot(0, [&c] { ::raise(c.signal); });
      EXPECT_EQ(RunMessageLoop(), 0);
      EXPECT_EQ(box.Text(), c.lastTryFails ? lostText : "");
    } else {
      form.EndWithoutDisplay();  // a box now would fail the test
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.updates, 2) << "not tried again";
    // Qt's own warnings may come on the standard error too.
    EXPECT_EQ(told.find(lostText + "\n") != std::string::npos, c.lastTryFails) << told;
    EXPECT_EQ(told.find("Результат") != std::string::npos, c.lastTryFails) << told;
    EXPECT_EQ(store.stored.Get().size(), c.lastTryFails ? 0u : 1u);
  }
}

// Someone else holds the champions file's lock for `seconds`, from the moment it is made: an
// open file of its own in this process, which the game's lock cannot share. (A program started
// for it would be forked after the game's threads, which the thread sanitizer refuses.)
class LockHolder {
 public:
  LockHolder(const QString& file, double seconds)
      : fd_(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << "cannot open " << file.toStdString();
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0) << "cannot lock " << file.toStdString();
    release_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      let_go_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return gone_; });
      ::close(fd_);
    });
  }
  ~LockHolder() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      gone_ = true;
    }
    let_go_.notify_all();
    release_.join();
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  const int fd_;
  std::mutex mutex_;
  std::condition_variable let_go_;
  bool gone_ = false;
  std::thread release_;
};

// Paints of a window: how long each update asked for took to be painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget& window) : window_(window) {
    window_.installEventFilter(this);
    probe_.setInterval(20);
    connect(&probe_, &QTimer::timeout, this, [this] { Ask(); });
    probe_.start();
  }
  // Asks for a repaint, unless one is asked for already.
  void Ask() {
    if (!asked_) {
      asked_ = true;
      askedAt_ = std::chrono::steady_clock::now();
      window_.update();
    }
  }
  int Paints() const { return static_cast<int>(answers_.size()); }
  // The middle one of the times from asking to the paint: a loaded machine may delay a few.
  std::chrono::milliseconds Median() const {
    std::vector<std::chrono::milliseconds> sorted = answers_;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? std::chrono::milliseconds::max() : sorted[sorted.size() / 2];
  }
  std::chrono::milliseconds Slowest() const {
    return answers_.empty() ? std::chrono::milliseconds::max()
                            : *std::max_element(answers_.begin(), answers_.end());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint && asked_) {
      asked_ = false;
      answers_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - askedAt_));
    }
    return false;
  }

 private:
  QWidget& window_;
  QTimer probe_;
  bool asked_ = false;
  std::chrono::steady_clock::time_point askedAt_;
  std::vector<std::chrono::milliseconds> answers_;
};

// While a save waits for the lock another program holds, the window answers repaints
// within 100 ms, the clock ticks, and the save goes through once the lock is let go.
TEST_F(MainWindow, WhileASaveWaitsForTheFilesLockTheWindowPaintsAndTheClockTicks) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
  ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(QStringLiteral("toppop.res")); }));
  form1->GameLogic().ApplySettings(true, 0);
  const int secondsBefore = form1->GameLogic().State().Clock.Seconds;
  const LockHolder lock(QStringLiteral("toppop.res"), 1.5);
  PaintWatch paints(*form1);
  paints.Ask();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(form1->ChampionTable().ClearChampions(), kDone);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_GE(waited, std::chrono::milliseconds(1000)) << "the save did not wait for the lock";
  EXPECT_GE(paints.Paints(), 10);
  EXPECT_LT(paints.Median(), std::chrono::milliseconds(100))
      << "the slowest answer took " << paints.Slowest().count() << " ms";
  EXPECT_GT(form1->GameLogic().State().Clock.Seconds, secondsBefore) << "the clock stood still";
  EXPECT_EQ(testing::ReadBytes("toppop.res"), "");
}

// The tick that judges a solved game comes while a clear waits for the file: it waits for the
// clear, and the result is judged once, by the emptied table, with the one second it counts.
TEST(MainWindowClock, TheJudgingTickWaitsForACallOnTheFileUnderWay) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  store.stored = testing::Entries(10);
  testing::FormTable none;
  TForm1 form(none, std::move(made));
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
  form.GameLogic().ApplySettings(true, 0);
  form.GameLogic().LayBoard(BoardFromText(" 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15"));
  form.TileButton(16)->click();
  ASSERT_TRUE(form.GameLogic().State().GameOver);

  store.before = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  // Two ticks while the clear waits: the first judges once the file is free, the second would
  // count a second after the solving move.
  QTimer::singleShot(50, &form, [&form] { form.Timer2Timer(); });
  QTimer::singleShot(100, &form, [&form] { form.Timer2Timer(); });
  EXPECT_EQ(form.ChampionTable().ClearChampions(), kDone);
  EXPECT_TRUE(form.Timer2->isActive()) << "judged while the clear was under way";
  ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.Timer2->isActive(); }));
  store.before = nullptr;
  QTest::qWait(100);
  EXPECT_EQ(store.loads, 2) << "judged by one read of the file";
  EXPECT_TRUE(form.Button17->isEnabled()) << "the emptied table takes any time";
  EXPECT_EQ(form.ChampionTable().PendingResult(), "00:01");
}

// A read of the file that fails while the result is judged: the result is judged by the table as
// last read, and the failure is told after the judging tick, over the main window, once.
TEST(MainWindowClock, AReadRefusedWhileJudgingIsToldAfterTheJudgingTick) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  testing::FormTable none;
  TForm1 form(none, std::move(made));
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
  form.GameLogic().ApplySettings(true, 0);
  form.GameLogic().LayBoard(BoardFromText(" 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15"));
  form.TileButton(16)->click();
  store.failure = "Не удалось прочитать файл рекордов: отказано.";
  {
    testing::MessageBoxWatcher box;
    form.Timer2Timer();
    EXPECT_EQ(box.Title(), "Ошибка");
    EXPECT_EQ(box.Text(), "Не удалось прочитать файл рекордов: отказано.");
    EXPECT_EQ(box.Parent(), &form);
  }
  EXPECT_TRUE(form.Button17->isEnabled()) << "judged by the empty table as last read";
  // Told once: a box now would fail the test.
  form.Timer2Timer();
}

// The desktop closes the window while a clear waits for the file: the window stays until the
// clear has ended, and then the game ends.
TEST(MainWindowEnd, ACloseWhileACallOnTheFileWaitsEndsTheGameAfterIt) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  testing::FormTable none;
  TForm1 form(none, std::move(made));
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
  store.before = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  bool stayed = false;
  QTimer::singleShot(50, &form, [&form, &stayed] {
    form.close();
    stayed = form.isVisible();
  });
  EXPECT_EQ(form.ChampionTable().ClearChampions(), kDone);
  store.before = nullptr;
  EXPECT_TRUE(stayed);
  EXPECT_EQ(RunMessageLoop(), 0);
}

// A disk that does not answer at all (a hard-mounted share whose server is gone): a save that
// does not return is given up after the patience, the windows answer again, and «Выход» still
// ends the game, naming the result lost and why.
TEST(MainWindowEnd, TheGameEndsThoughItsFileNeverAnswers) {
  // The store's calls hang until the end of the test (five seconds at most).
  struct Hang {
    std::mutex mutex;
    std::condition_variable over;
    bool released = false;
    void Wait() {
      std::unique_lock<std::mutex> lock(mutex);
      over.wait_for(lock, std::chrono::seconds(5), [this] { return released; });
    }
    void Release() {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
      }
      over.notify_all();
    }
  };
  const auto hang = std::make_shared<Hang>();
  auto fake = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *fake;
  testing::FormTable none;
  TForm1 form(none,
              std::make_unique<ChampionsThread>(std::move(fake), std::chrono::milliseconds(300)));
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&store] { return store.loads == 1; }));
  store.before = [hang] { hang->Wait(); };
  Champions& table = form.ChampionTable();
  table.PendingResult() = "01:00";
  table.SetNewChampionName("Оля");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(table.RecordChampion().outcome.Failed());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
      << "the save was waited for";
  EXPECT_FALSE(table.Busy());

  testing::MessageBoxWatcher box;
  QTimer::singleShot(0, [&form] { form.N3->trigger(); });
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(box.Text(),
            "Результат «Оля» (01:00) не удалось записать в файл /home/player/toppop.res, и с "
            "закрытием игры он пропадёт. Файл чемпионов /home/player/toppop.res не ответил за 1 "
            "с: не отвечает диск или сетевая папка, где он лежит. Игра больше не ждёт его; файл "
            "не изменён.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  hang->Release();  // the calls left behind end on their own, writing nothing
}

// Nothing waits to be saved: the game ends at once, though its first read of the file still
// waits for a lock that another program holds.
TEST(MainWindowEnd, TheGameEndsAtOnceWhileItsFirstReadWaitsForTheLock) {
  const TempDir scratch = TempDir::AsWorkingDirectory();
  testing::WriteBytes("toppop.res", "");
  {
    const LockHolder lock(QStringLiteral("toppop.res"), 3);
    const auto start = std::chrono::steady_clock::now();
    {
      testing::FormTable none;
      TForm1 form(none);
      form.show();
      QTimer::singleShot(0, [&form] { form.N3->trigger(); });
      EXPECT_EQ(RunMessageLoop(), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "the end waited for the read that the lock held up for 3 s";
  }
  // The read left behind ends as soon as the lock is let go.
  QTest::qWait(200);
}

TEST(MainWindowStartUp, AChampionsFileErrorIsShownOnceTheFileIsReadAndStartUpGoesOn) {
  const TempDir scratch = TempDir::AsWorkingDirectory();
  // A directory in place of the file: it can be neither read nor created.
  std::filesystem::create_directory("toppop.res");
  testing::MessageBoxWatcher box;
  testing::FormTable none;
  TForm1 form(none);
  ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.Title().empty(); }));
  EXPECT_EQ(box.Title(), "Ошибка");
  EXPECT_NE(box.Text().find("toppop.res"), std::string::npos) << box.Text();
  EXPECT_EQ(box.Parent(), &form);
  EXPECT_EQ(form.ChampionTable().ChampionCount(), 0);
  EXPECT_TRUE(form.GameLogic().State().GameOver);
  form.N2->trigger();
  EXPECT_FALSE(form.GameLogic().State().GameOver) << "the game is playable all the same";
}

// «Чемпионы» opened while the start-up's read of the file still waits is shown with the table
// once that read has ended: its own read does not wait again after it.
TEST(MainWindowStartUp, ChampionsOpenedDuringTheFirstReadComeWithThatRead) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  store.stored = testing::Entries(3);
  store.before = [] { std::this_thread::sleep_for(std::chrono::milliseconds(600)); };
  testing::FormTable forms;
  TForm1 form(forms, std::move(made));
  TForm2 form2(form.Flow());
  forms.Put(FormId::Form1, &form);
  forms.Put(FormId::Form2, &form2);
  form.show();
  const auto start = std::chrono::steady_clock::now();
  QTest::qWait(100);
  form.N10->trigger();
  const auto shown = std::chrono::steady_clock::now() - start;
  store.before = nullptr;
  EXPECT_TRUE(form2.isVisible());
  EXPECT_EQ(form2.StringGrid1->item(0, 1)->text(), "P1");
  EXPECT_EQ(store.loads, 1) << "the file was read again after the first read";
  EXPECT_LT(shown, std::chrono::milliseconds(1100))
      << "shown after " << std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()
      << " ms: the two waits ran one after the other";
}

// What the store has to tell although nothing failed (that no lock works on its file system,
// say) is shown once in the file's error box.
TEST(MainWindowStartUp, TheStoresNoticeIsShownOnce) {
  auto made = std::make_unique<testing::FakeStore>();
  testing::FakeStore& store = *made;
  store.notice = "Блокировка файлов здесь не работает.";
  testing::FormTable none;
  TForm1 form(none, std::move(made));
  {
    testing::MessageBoxWatcher box;
    ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.Title().empty(); }));
    EXPECT_EQ(box.Title(), "Ошибка");
    EXPECT_EQ(box.Text(), "Блокировка файлов здесь не работает.");
    EXPECT_EQ(box.Parent(), &form);
  }
  // Nothing new to tell: a box now would fail the test.
  ShowFileNotice(&form, form.ChampionTable());
}

// The window tests' own guard: a modal box that no test answers fails the test that opened it,
// with its text, and the test goes on.
TEST(WindowTests, AModalBoxThatNobodyAnswersFailsTheTestWithItsText) {
  EXPECT_NONFATAL_FAILURE(
      ShowFileError(nullptr, ChampionsOutcome::FileError("Файл toppop.res занят.")),
      "Ошибка: Файл toppop.res занят.");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- Help ---

TEST(FindHelpFile, TheWorkingDirectoryFirstThenTheProgramsDirectory) {
  const TempDir working;
  const TempDir program;
  const auto path = [](const TempDir& dir) {
    return QString::fromStdString((dir / "help_1.hlp").string());
  };
  const auto put = [&path](const TempDir& dir) {
    QFile file(path(dir));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  const QStringList dirs = {QString::fromStdString(working.Path().string()),
                            QString::fromStdString(program.Path().string())};
  EXPECT_EQ(FindHelpFile("help_1.hlp", dirs), QString());
  put(program);
  EXPECT_EQ(FindHelpFile("help_1.hlp", dirs), path(program));
  put(working);
  EXPECT_EQ(FindHelpFile("help_1.hlp", dirs), path(working));
  EXPECT_EQ(FindHelpFile("help_2.hlp", dirs), QString());
  // A directory of that name is no help file.
  std::filesystem::create_directory(working / "help_2.hlp");
  EXPECT_EQ(FindHelpFile("help_2.hlp", dirs), QString());
}

class Help : public MainWindow {
 protected:
  static void PutFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  }
  void PutHelpFile(const char* name) { PutFile(ScratchPath(QString::fromLatin1(name))); }
  bool MessageShown() const {
    return form1->HelpMessage() != nullptr && form1->HelpMessage()->isVisible();
  }
  // The game's own page shown in the help window, or null.
  std::optional<HelpPage> PageShown() const {
    if (form1->Help() == nullptr || !form1->Help()->isVisible()) {
      return std::nullopt;
    }
    return form1->Help()->Page();
  }
  void CloseHelp() {
    if (form1->Help() != nullptr) {
      form1->Help()->hide();
    }
  }
  void F1OnButton1() { QTest::keyClick(form1->Button1, Qt::Key_F1); }
};

TEST_F(Help, EachItemOpensItsFileOrShowsTheGamesOwnPage) {
  struct Case {
    QAction* item;
    const char* file;
    HelpPage page;
  };
  const HelpWindow* firstHelp = nullptr;
  const Case cases[] = {
      {form1->N6, "help_1.hlp", HelpPage::Rules},
      {form1->N5, "help_2.hlp", HelpPage::Author},
      {form1->N9, "help_3.hlp", HelpPage::Program},
      {form1->N11, "help_4.hlp", HelpPage::WhatsNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = QString::fromLatin1(c.file);
    c.item->trigger();
    EXPECT_EQ(form1->HelpFile(), file);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(MessageShown());
    ASSERT_EQ(PageShown(), c.page);
    if (firstHelp == nullptr) {
      firstHelp = form1->Help();
    }
    EXPECT_EQ(form1->Help(), firstHelp) << "one help window for every page";
    EXPECT_EQ(form1->Help()->windowTitle(), "Справка — " + c.item->text());
    EXPECT_EQ(form1->Help()->parentWidget(), nullptr)
        << "a window of its own: the main window may come in front of it";
    CloseHelp();

    PutHelpFile(c.file);
    c.item->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], ScratchPath(file));
    EXPECT_EQ(PageShown(), std::nullopt) << "the file comes first";
    opened.clear();
  }
}

TEST_F(Help, TheWorkingDirectoryComesBeforeTheProgramsDirectory) {
  // A name of this test's own: no other test may find it beside the program.
  const QString name = QStringLiteral("help_order_%1.hlp").arg(QCoreApplication::applicationPid());
  struct RemovedAtTheEnd {
    QString path;
    ~RemovedAtTheEnd() { QFile::remove(path); }
  };
  const RemovedAtTheEnd besideProgram{QDir(QCoreApplication::applicationDirPath()).filePath(name)};
  PutFile(besideProgram.path);
  form1->SetHelpFile(name);
  form1->HelpContents();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], besideProgram.path);

  PutFile(ScratchPath(name));
  form1->HelpContents();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], ScratchPath(name));
}

TEST_F(Help, AFileNoHandlerTakesIsReported) {
  PutHelpFile("help_3.hlp");
  openSucceeds = false;
  form1->N9->trigger();
  EXPECT_EQ(opened.size(), 1u);
  ASSERT_TRUE(MessageShown());
  EXPECT_TRUE(form1->HelpMessage()->text().contains("help_3.hlp"));
  EXPECT_EQ(PageShown(), std::nullopt);
}

TEST_F(Help, F1OnButton1DoesNothingUntilAFileIsChosenThenAsksForThatFile) {
  PutHelpFile("help_1.hlp");
  PutHelpFile("help_2.hlp");
  form1->Button1->setFocus();
  F1OnButton1();
  EXPECT_TRUE(opened.empty()) << "no help file chosen yet";
  EXPECT_EQ(PageShown(), std::nullopt);
  EXPECT_FALSE(MessageShown());

  form1->N5->trigger();
  opened.clear();
  F1OnButton1();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], ScratchPath("help_2.hlp"));
  EXPECT_EQ(PageShown(), std::nullopt);
  // Only Button1 carries a help topic.
  QTest::keyClick(form1->Button2, Qt::Key_F1);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(PageShown(), std::nullopt);

  form1->N11->trigger();  // missing
  CloseHelp();
  F1OnButton1();
  EXPECT_EQ(PageShown(), HelpPage::WhatsNew);
}

TEST_F(Help, TheGameGoesOnUntouched) {
  form1->N2->trigger();
  const std::string board = ShownBoard();
  form1->N6->trigger();
  EXPECT_EQ(PageShown(), HelpPage::Rules);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(ShownBoard(), board);
  EXPECT_FALSE(form1->GameLogic().State().GameOver);
  // The board still takes clicks while the help is open: a tile moves or is refused.
  ASSERT_TRUE(form1->Label99->text().isEmpty());
  QTest::mouseClick(form1->TileButton(1), Qt::LeftButton);
  EXPECT_TRUE(ShownBoard() != board || !form1->Label99->text().isEmpty());
}

TEST_F(Help, WithoutAWindowManagerTheHelpStandsBesideTheMainWindow) {
  form1->show();
  form1->N6->trigger();
  ASSERT_EQ(PageShown(), HelpPage::Rules);
  // Offscreen the screen is too narrow for the whole help beside the game: it stands at the
  // screen's edge on one side of the game, level with the game's top, framed as the game is.
  const QRect game = form1->frameGeometry();
  const QMargins frame(form1->geometry().left() - game.left(), form1->geometry().top() - game.top(),
                       game.right() - form1->geometry().right(),
                       game.bottom() - form1->geometry().bottom());
  const QRect help = form1->Help()->geometry().marginsAdded(frame);
  const QRect area = form1->screen()->availableGeometry();
  EXPECT_EQ(help.top(), game.top());
  if (help.center().x() < game.center().x()) {
    EXPECT_EQ(help.left(), area.left());
  } else {
    EXPECT_EQ(help.right(), area.right());
  }
}

// --- The game's start, as main() makes it ---

// The game's windows in the order they were built: each is named first thing and set its
// title as it is built, which every event filter of the application hears of.
class BuildLog : public QObject {
 public:
  BuildLog() { QApplication::instance()->installEventFilter(this); }
  ~BuildLog() override { QApplication::instance()->removeEventFilter(this); }
  BuildLog(const BuildLog&) = delete;
  BuildLog& operator=(const BuildLog&) = delete;

  std::vector<std::string> names;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange &&
        watched->objectName().startsWith(QStringLiteral("Form")) &&
        std::find(built_.begin(), built_.end(), watched) == built_.end()) {
      built_.push_back(watched);
      names.push_back(watched->objectName().toStdString());
    }
    return false;
  }

 private:
  std::vector<const QObject*> built_;
};

using Names = std::vector<std::string>;
const Names kAllInOrder = {"Form1", "Form4", "Form2", "Form6", "Form5", "Form3"};

TEST(StartUp, TheHiddenWindowsWaitUntilTheyAreNeeded) {
  const TempDir dir = TempDir::AsWorkingDirectory();
  BuildLog log;
  const std::unique_ptr<Forms> forms = SetUpGame();
  EXPECT_TRUE(log.names.empty()) << "no window before main() asks for one";
  TForm1& main = forms->Form1();
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  main.update();
  QTest::qWait(50);
  EXPECT_EQ(log.names, Names{"Form1"}) << "the first paint builds no other window";
  for (const FormId id :
       {FormId::Form4, FormId::Form2, FormId::Form6, FormId::Form5, FormId::Form3}) {
    EXPECT_FALSE(forms->IsBuilt(id));
  }
}

// Whatever asks for a window first builds it, and before it those of the windows before it in
// the game's order that are not built yet; a window is built once.
TEST(StartUp, EachWindowIsBuiltWhenFirstAskedForAfterThoseBeforeIt) {
  struct Step {
    const char* command;
    Names builtSoFar;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"settings first",
       {{"Время игры", {"Form1", "Form4"}},
        {"Время игры", {"Form1", "Form4"}},
        {"Чемпионы", {"Form1", "Form4", "Form2"}},
        {"Очистить список", kAllInOrder}}},
      {"champions first",
       {{"Чемпионы", {"Form1", "Form4", "Form2"}}, {"Время игры", {"Form1", "Form4", "Form2"}}}},
      {"a champion's name first",
       {{"Button17", {"Form1", "Form4", "Form2", "Form6"}},
        {"Чемпионы", {"Form1", "Form4", "Form2", "Form6"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir = TempDir::AsWorkingDirectory();
    BuildLog log;
    const std::unique_ptr<Forms> forms = SetUpGame();
    TForm1& main = forms->Form1();
    main.show();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.command);
      const std::string command = step.command;
      if (command == "Время игры") {
        main.N8->trigger();
      } else if (command == "Чемпионы") {
        main.N10->trigger();
      } else if (command == "Очистить список") {
        forms->Form2().Button2->click();
      } else {
        main.SetButton17Enabled(true);
        main.ClickButton17();
      }
      EXPECT_EQ(log.names, step.builtSoFar);
    }
  }
}

TEST(StartUp, ACommandBeforeTheFirstPaintBuildsItsWindowThenAndThere) {
  const TempDir dir = TempDir::AsWorkingDirectory();
  BuildLog log;
  const std::unique_ptr<Forms> forms = SetUpGame();
  TForm1& main = forms->Form1();
  main.N10->trigger();  // "Чемпионы"
  EXPECT_EQ(log.names, (Names{"Form1", "Form4", "Form2"}));
  EXPECT_TRUE(forms->Form2().isVisible());
  main.show();
  QTest::qWait(50);
  EXPECT_EQ(log.names, (Names{"Form1", "Form4", "Form2"})) << "the first paint builds nothing more";
}

TEST(StartUp, TheGameRunsOnWhenItsLastOpenWindowCloses) {
  // Qt's own rule would end the game here: the help is a window of its own, and the name entry,
  // a dialog of the hidden main window, does not count as one. Only the game's own "Выход" and
  // close box end it.
  QApplication::setQuitOnLastWindowClosed(true);
  const TempDir dir = TempDir::AsWorkingDirectory();
  const std::unique_ptr<Forms> forms = SetUpGame();
  TForm1& main = forms->Form1();
  main.show();
  QTimer::singleShot(0, [&] {
    main.N6Click();  // the rules, in the help window
    main.SetButton17Enabled(true);
    main.ClickButton17();  // the name entry opens, the main window hides
    ASSERT_NE(main.Help(), nullptr);
    EXPECT_TRUE(main.Help()->close());  // the player closes the help
  });
  QTimer::singleShot(300, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 99) << "the game ended with its last window";
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(forms->Form6().isVisible()) << "the name is still asked for";
}

TEST(StartUp, TheWindowsNameTheLaunchersIdSoTheDesktopMatchesThemToItsIcon) {
  QGuiApplication::setDesktopFileName(QString());
  const std::unique_ptr<Forms> forms = SetUpGame();
  // What Wayland's app id and the desktop's match to the launcher org.example.fifteen.desktop.
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(FIFTEEN_APP_ID));
  EXPECT_FALSE(QStringLiteral(FIFTEEN_APP_ID).endsWith(QLatin1String(".desktop")));
}

}  // namespace
}  // namespace fifteen
