// The six real windows as a client of a real Wayland compositor (with_weston.sh starts a private
// headless weston): a whole timed game to the champions list, then a request to maximise each
// window, as the maximise button of Qt's own title bar sends it. The compositor ends a client
// whose window does not take the size it was told to take, so a fixed-size window that followed
// such a request would end the game; every window must keep its size and the game go on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <vector>

#include "fixtures/board_text.h"
#include "fixtures/champions_files.h"
#include "fixtures/desktop_commands.h"
#include "fixtures/six_windows.h"
#include "fixtures/window_driving.h"
#include "help/help_window.h"

namespace fifteen {
namespace {

using testing::kPatienceMs;

using testing::BoardFromText;
using testing::GridRows;
using testing::ReadBytes;

constexpr char kOneMoveFromSolved[] = " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15";

// Shown and drawn on the compositor's output.
void ShowOnScreen(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kPatienceMs))
      << window.windowTitle().toStdString();
}

// Lets the compositor answer whatever the client asked for: a configure, its acknowledgement and
// the next frame each take a turn of the event loop.
void LetTheCompositorAnswer() {
  QTest::qWait(300);
}

// Runs one of the desktop's commands that its runner names (with_desktop.sh) on the window of
// this title; true when it succeeds. The game answers the compositor meanwhile: KWin takes a
// client that does not answer its pings for hung, and adds so to the window's title.
bool DesktopDoes(const char* command, const QWidget& window) {
  QProcess process;
  process.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QString::fromUtf8(command) + QStringLiteral(" \"$0\""),
                 window.windowTitle()});
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kPatienceMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class Wayland : public testing::SixWindows {};

TEST_F(Wayland, WholeTimedGameAndAMaximiseRequestOnEveryWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
      << "run under with_weston.sh";
  CreateWindows("Petr\r\n00:30\r\n");
  ShowOnScreen(form1());
  const QSize untimedSize = form1().size();

  // A new game and a move: the first tile that stands next to the blank.
  form1().N2->trigger();
  const QString movesBefore = form1().Label2->text();
  bool moved = false;
  for (int n = 1; n <= 16 && !moved; ++n) {
    QTest::mouseClick(form1().TileButton(n), Qt::LeftButton);
    moved = form1().Label2->text() != movesBefore;
  }
  EXPECT_TRUE(moved) << "no tile moved";

  // The settings: a limit of one minute; the main window grows by the time-control group.
  form1().N8->trigger();
  ShowOnScreen(form4());
  QTest::mouseClick(form4().RadioButton2, Qt::LeftButton);
  QTest::mouseClick(form4().Button1, Qt::LeftButton);
  ASSERT_TRUE(form1().Timer2->isActive());
  EXPECT_FALSE(form4().isVisible());
  LetTheCompositorAnswer();
  const QSize timedSize = form1().size();
  EXPECT_GT(timedSize.height(), untimedSize.height());

  // A win in 12 seconds: the name entry takes the main window's place.
  {
    const QSignalBlocker realTicks(form1().Timer2);
    form1().GameLogic().LayBoard(BoardFromText(kOneMoveFromSolved));
    for (int tick = 1; tick < 12; ++tick) {
      form1().Timer2Timer();
    }
    QTest::mouseClick(form1().TileButton(16), Qt::LeftButton);
    form1().Timer2Timer();
  }
  ASSERT_TRUE(form6().isVisible());
  EXPECT_FALSE(form1().isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form6(), kPatienceMs));
  // Set, not typed: the headless compositor has no keyboard, and Qt's Wayland input method
  // takes a key event without one for a fault.
  form6().Edit1->setText(QString::fromUtf8("Оля"));
  QTest::mouseClick(form6().Button1, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1(), kPatienceMs));
  EXPECT_EQ(ReadBytes(ChampionsFile()), "\xCE\xEB\xFF\r\n00:12\r\nPetr\r\n00:30\r\n");

  form1().N10->trigger();  // "Чемпионы"
  ShowOnScreen(form2());
  EXPECT_EQ(GridRows(form2())[1], "1 | Оля | 00:12");

  // Every window in turn asks to be maximised, the way Qt's title bar asks for it.
  for (QWidget* window : AllWindows()) {
    SCOPED_TRACE(window->objectName().toStdString());
    ShowOnScreen(*window);
    const QSize before = window->size();
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    LetTheCompositorAnswer();
    EXPECT_EQ(window->size(), before);
    EXPECT_FALSE(window->windowHandle()->windowStates() & Qt::WindowMaximized);
    // The window still draws: a frame after the request reaches the compositor.
    window->update();
    LetTheCompositorAnswer();
    EXPECT_TRUE(window->windowHandle()->isExposed());
    if (window != &form1()) {
      window->hide();
    }
  }
  EXPECT_EQ(form1().size(), timedSize);

  // The help window may grow: it is maximised, and then normal again at its size. A tiling
  // compositor (sway) gives it the size of its tile at once and keeps it there, maximised or
  // not: the tile is its normal size there, and it keeps that.
  form1().N6->trigger();  // "Правила игры", no help file here: the game's own page
  ASSERT_NE(form1().Help(), nullptr);
  QWidget& help = *form1().Help();
  const QSize ownSize = help.size();
  ShowOnScreen(help);
  LetTheCompositorAnswer();
  const QSize helpSize = help.size();
  const bool tiled = helpSize != ownSize;
  help.windowHandle()->setWindowStates(Qt::WindowMaximized);
  if (tiled) {
    LetTheCompositorAnswer();
  } else {
    ASSERT_TRUE(QTest::qWaitFor([&] { return help.width() > helpSize.width(); }, kPatienceMs));
  }
  help.windowHandle()->setWindowStates(Qt::WindowNoState);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return help.size() == helpSize &&
               !(help.windowHandle()->windowStates() & Qt::WindowMaximized);
      },
      kPatienceMs))
      << help.width() << "x" << help.height() << ", not " << helpSize.width() << "x"
      << helpSize.height() << (tiled ? " (its tile)" : "");
  help.update();
  LetTheCompositorAnswer();
  EXPECT_TRUE(help.windowHandle()->isExposed());
  help.hide();

  // The game goes on.
  form1().N2->trigger();
  EXPECT_TRUE(form1().Timer2->isActive());
}

TEST_F(Wayland, TheSmallWindowsRefuseTheCompositorsCloseSoTheGameNeverVanishes) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
      << "run under with_weston.sh";
  CreateWindows();
  ShowOnScreen(form1());
  // The compositor's close (its binding, Alt+F4, a task bar's or KWin's close button) reaches a
  // window as a close() of its platform window.
  const auto compositorCloses = [](QWidget& window) {
    SCOPED_TRACE(window.objectName().toStdString());
    EXPECT_FALSE(window.windowHandle()->close());
    LetTheCompositorAnswer();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowHandle()->isExposed());
  };
  for (QWidget* window : {static_cast<QWidget*>(&form4()), static_cast<QWidget*>(&form2()),
                          static_cast<QWidget*>(&form3()), static_cast<QWidget*>(&form5())}) {
    ShowOnScreen(*window);
    compositorCloses(*window);
    window->hide();
  }
  // The name entry, while the main window is hidden: the only window the game shows.
  form1().Button17Click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form6(), kPatienceMs));
  compositorCloses(form6());
  EXPECT_FALSE(form1().isVisible());
}

// Where the desktop's runner names a way to minimise a window as its binding does (kwin_wayland,
// through KWin's scripting), a minimised small window comes back when the game opens it again,
// though Qt still takes it for shown; «Настройки игры» brought back so takes its OK, and the
// board its moves again.
TEST_F(Wayland, AMinimisedWindowComesBackWhenTheGameShowsItAgain) {
  const char* minimise = std::getenv("FIFTEEN_MINIMISE");
  const char* minimised = std::getenv("FIFTEEN_MINIMISED");
  if (minimise == nullptr || minimised == nullptr) {
    GTEST_SKIP() << "this compositor offers a test no minimise";
  }
  CreateWindows();
  ShowOnScreen(form1());
  for (const OpenedWindow& c : SmallWindowsAsOpened()) {
    SCOPED_TRACE(c.name);
    QWidget& window = c.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    // The compositor may list the window a little after Qt takes it for drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopDoes(minimise, window); }, kPatienceMs))
        << "the compositor never listed the window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopDoes(minimised, window); }, kPatienceMs))
        << "the compositor did not minimise it";
    EXPECT_TRUE(window.isVisible()) << "Qt knows of the minimise";
    c.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !DesktopDoes(minimised, window); }, kPatienceMs))
        << "left minimised";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    if (&window == &form4()) {
      // «Время игры» locked the board; the settings' OK, back within reach, unlocks it.
      EXPECT_TRUE(form1().GameLogic().State().GameOver);
      QTest::mouseClick(form4().Button1, Qt::LeftButton);
      EXPECT_FALSE(form4().isVisible());
      EXPECT_FALSE(form1().GameLogic().State().GameOver) << "the board stays locked";
    }
  }
}

// Where the desktop's runner names its task bar's view of a window (kwin_wayland), the name
// entry, the one window shown while the main window is hidden, has an entry of its own there;
// minimised, it is given back by that entry, and the game goes on from it.
TEST_F(Wayland, TheMinimisedNameEntryIsGivenBackByItsTaskBarEntry) {
  const char* minimise = std::getenv("FIFTEEN_MINIMISE");
  const char* minimised = std::getenv("FIFTEEN_MINIMISED");
  const char* entry = std::getenv("FIFTEEN_TASKBAR_ENTRY");
  const char* restore = std::getenv("FIFTEEN_TASKBAR_RESTORE");
  if (minimise == nullptr || minimised == nullptr || entry == nullptr || restore == nullptr) {
    GTEST_SKIP() << "this compositor offers a test no task bar";
  }
  CreateWindows();
  ShowOnScreen(form1());
  form1().Button17Click();  // what a champion's finish does: the main window makes way
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form6(), kPatienceMs));
  EXPECT_FALSE(form1().isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return DesktopDoes(entry, form6()); }, kPatienceMs))
      << "no task-bar entry of its own";
  ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopDoes(minimise, form6()); }, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopDoes(minimised, form6()); }, kPatienceMs))
      << "the compositor did not minimise it";
  EXPECT_TRUE(DesktopDoes(entry, form6())) << "minimised, it left the task bar";
  ASSERT_TRUE(DesktopDoes(restore, form6()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !DesktopDoes(minimised, form6()); }, kPatienceMs));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form6(), kPatienceMs));
  // Set, not typed: the compositor has no keyboard here.
  form6().Edit1->setText(QString::fromUtf8("Оля"));
  QTest::mouseClick(form6().Button1, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form1(), kPatienceMs));
}

}  // namespace
}  // namespace fifteen
