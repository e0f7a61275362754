// The six real windows under a real X window manager (with_openbox.sh starts Xvfb and openbox):
// the five small windows belong to the main window as a desktop expects of a program's
// secondary windows (transient for it, dialogs, so one task-bar entry), stay in front of it when
// the player clicks the main window, and leave it usable; the name entry, shown while the main
// window is hidden, still appears and takes the keyboard. What the window manager was told and
// did is read back with xprop and xdotool, as a desktop sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/desktop_commands.h"
#include "fixtures/six_windows.h"
#include "help/help_window.h"

namespace fifteen {
namespace {

using testing::kPatienceMs;
using testing::Shell;

std::string Id(const QWidget& window) {
  return "0x" + QString::number(window.winId(), 16).toStdString();
}

// One property of a window as xprop prints it, e.g. "WM_TRANSIENT_FOR(WINDOW): window id # 0x..".
std::string Property(const QWidget& window, const char* name) {
  return Shell("xprop -id " + Id(window) + " " + name);
}

// A window id as xprop and xwininfo write it, without leading zeros, as Id() does.
std::string PlainId(const QString& id) {
  return "0x" + QString::number(id.trimmed().toULongLong(nullptr, 16), 16).toStdString();
}

// The window of the screen that holds window `id`: the window manager's frame around it, or the
// window itself where it has none.
std::string TopLevelOf(std::string id) {
  for (int depth = 0; depth < 8; ++depth) {
    const QString tree = QString::fromStdString(Shell("xwininfo -tree -id " + id));
    const QString root = QStringLiteral("Root window id: ");
    const QString parent = QStringLiteral("Parent window id: ");
    const qsizetype rootAt = tree.indexOf(root);
    const qsizetype parentAt = tree.indexOf(parent);
    if (rootAt < 0 || parentAt < 0) {
      return id;
    }
    const QString rootId = tree.mid(rootAt + root.size()).section(QLatin1Char(' '), 0, 0);
    const QString parentId = tree.mid(parentAt + parent.size()).section(QLatin1Char(' '), 0, 0);
    if (PlainId(parentId) == PlainId(rootId)) {
      return id;
    }
    id = PlainId(parentId);
  }
  return id;
}

// The windows of the screen from the bottom of the stack to its top, as the X server stacks and
// shows them. Not the window manager's _NET_CLIENT_LIST_STACKING: IceWM keeps that in the order
// the windows were mapped, whatever it raises since.
std::vector<std::string> Stacking() {
  std::vector<std::string> ids;
  for (const QString& line :
       QString::fromStdString(Shell("xwininfo -root -children")).split(QLatin1Char('\n'))) {
    const QString child = line.trimmed();
    if (child.startsWith(QLatin1String("0x"))) {
      // xwininfo lists the top of the stack first.
      ids.insert(ids.begin(), PlainId(child.section(QLatin1Char(' '), 0, 0)));
    }
  }
  return ids;
}

// Whether `upper` stands above `lower` on the screen.
bool Above(const QWidget& upper, const QWidget& lower) {
  const std::vector<std::string> ids = Stacking();
  const auto at = [&ids](const QWidget& window) {
    const auto found = std::find(ids.begin(), ids.end(), TopLevelOf(Id(window)));
    return found == ids.end() ? std::ptrdiff_t{-1} : found - ids.begin();
  };
  const std::ptrdiff_t upperAt = at(upper);
  const std::ptrdiff_t lowerAt = at(lower);
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

std::string RootId() {
  const std::string info = Shell("xwininfo -root");
  const std::size_t at = info.find("0x");
  return info.substr(at, info.find(' ', at) - at);
}

// The running window manager's name, as it gives it on its check window.
std::string WindowManagerName() {
  const std::string check = Shell("xprop -root _NET_SUPPORTING_WM_CHECK");
  const std::size_t at = check.find("0x");
  if (at == std::string::npos) {
    return {};
  }
  const std::string wm = check.substr(at, check.find_first_of(" \n", at) - at);
  const std::string name = Shell("xprop -id " + wm + " _NET_WM_NAME");
  const std::size_t quote = name.find('"');
  return quote == std::string::npos ? std::string()
                                    : name.substr(quote + 1, name.rfind('"') - quote - 1);
}

bool Managed(const QWidget& window) {
  return Shell("xprop -root _NET_CLIENT_LIST").find(Id(window)) != std::string::npos;
}

// A real click, through the X server and the window manager, on a point of `widget`.
void Click(const QWidget& widget, QPoint at) {
  const QPoint global = widget.mapToGlobal(at);
  Shell("xdotool mousemove " + std::to_string(global.x()) + " " + std::to_string(global.y()) +
        " click 1");
}

void ShowManaged(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([&window] { return Managed(window); }, kPatienceMs))
      << window.objectName().toStdString() << " was never managed";
}

// What a small window tells the window manager: no task-bar entry of its own, and nothing for the
// window manager to offer but a move (no minimise, maximise or close). openbox keeps its buttons
// whatever the Motif hints say; the desktops that honour them read the hints as written here.
void ExpectMoveOnly(const QWidget& window) {
  // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x1, 0x4, 0x0, 0x0, 0x0": flags, functions, ...
  const QString hints = QString::fromStdString(Property(window, "_MOTIF_WM_HINTS"));
  const QStringList values = hints.mid(hints.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(','));
  ASSERT_EQ(values.size(), 5) << hints.toStdString();
  constexpr unsigned kFunctionsGiven = 1;
  constexpr unsigned kMove = 4;
  EXPECT_EQ(values[0].trimmed().toUInt(nullptr, 16) & kFunctionsGiven, kFunctionsGiven)
      << hints.toStdString();
  EXPECT_EQ(values[1].trimmed().toUInt(nullptr, 16), kMove) << hints.toStdString();
}

void ExpectSmallWindowHints(const QWidget& window) {
  EXPECT_NE(Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos)
      << Property(window, "_NET_WM_STATE");
  ExpectMoveOnly(window);
}

// The window's state as the window manager keeps it: WM_STATE's Normal or Iconic.
bool InState(const QWidget& window, const char* state) {
  return Property(window, "WM_STATE").find(std::string("window state: ") + state) !=
         std::string::npos;
}

// Whether a minimise asked of the window manager took `window` off the screen. openbox offers a
// minimise whatever the hints say: there it must; a window manager that honours them refuses it,
// which is what the hints ask for.
bool Minimised(const QWidget& window) {
  if (WindowManagerName() == "Openbox") {
    EXPECT_TRUE(QTest::qWaitFor([&] { return InState(window, "Iconic"); }, kPatienceMs))
        << Property(window, "WM_STATE");
  }
  return QTest::qWaitFor([&] { return InState(window, "Iconic"); }, 3000);
}

class WindowManager : public testing::SixWindows {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run under with_openbox.sh";
    CreateWindows("Petr\r\n00:30\r\n");
    ShowManaged(form1());
  }

  // The small windows the player opens beside the main window.
  std::vector<QWidget*> SmallWindows() { return {&form4(), &form2(), &form5(), &form3()}; }
};

TEST_F(WindowManager, SmallWindowsBelongToTheirOwnersAndStayInFrontOfThem) {
  EXPECT_NE(Property(form1(), "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NORMAL"),
            std::string::npos);
  EXPECT_EQ(Property(form1(), "WM_TRANSIENT_FOR").find("window id"), std::string::npos)
      << "the main window is nobody's";
  // A fixed-size window: the window manager offers no maximise.
  const auto offersMaximise = [](const QWidget& window) {
    return Property(window, "_NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_MAXIMIZE") !=
           std::string::npos;
  };
  EXPECT_FALSE(offersMaximise(form1())) << Property(form1(), "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_EQ(Property(form1(), "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
      << "the main window is the game's task-bar entry";

  // The game's windows are one group, as their client leader says.
  const auto group = [](const QWidget& window) {
    const std::string hints = Property(window, "WM_HINTS");
    const std::size_t at = hints.find("window id # ");
    return at == std::string::npos ? std::string("none")
                                   : hints.substr(at, hints.find('\n', at) - at);
  };
  const QPoint messageLine = form1().Label99->geometry().center() + form1().centralWidget()->pos();
  for (QWidget* window : SmallWindows()) {
    SCOPED_TRACE(window->objectName().toStdString());
    // The clearing question is asked by «Чемпионы», open behind it, and belongs to it; the others
    // are, under openbox, transient for the game's group (the root window), which keeps them in
    // front of the main window as well, and for the main window elsewhere.
    QWidget* const asker = window == &form3() ? &form2() : nullptr;
    const bool openbox = WindowManagerName() == "Openbox";
    const std::string owner = "window id # " + (asker != nullptr ? Id(*asker)
                                                : openbox        ? RootId()
                                                                 : Id(form1()));
    // Aside, at the top left, so that the click below reaches the main window. Asked again once
    // the window is on the screen: a window manager may centre a dialog on its owner whatever
    // place it asked for (xfwm4), and the click would land on the small window itself.
    const QPoint clicked = form1().mapToGlobal(messageLine);
    const auto standAside = [&clicked](QWidget& aside) {
      aside.move(0, 0);
      ShowManaged(aside);
      aside.move(0, 0);
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return !aside.frameGeometry().contains(clicked); }, kPatienceMs))
          << aside.objectName().toStdString() << " stands over the point to click";
    };
    if (asker != nullptr) {
      standAside(*asker);
    }
    standAside(*window);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Property(*window, "WM_TRANSIENT_FOR").find(owner) != std::string::npos; },
        kPatienceMs))
        << Property(*window, "WM_TRANSIENT_FOR") << " not " << owner;
    EXPECT_EQ(group(*window), group(form1())) << Property(*window, "WM_HINTS");
    ExpectSmallWindowHints(*window);
    // The window manager's close (Alt+F4 in openbox) is refused.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, kPatienceMs));
    Shell("xdotool key alt+F4");
    QTest::qWait(300);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Managed(*window)) << "closed by the window manager";
    EXPECT_NE(Property(*window, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos)
        << Property(*window, "_NET_WM_WINDOW_TYPE");
    EXPECT_FALSE(offersMaximise(*window)) << Property(*window, "_NET_WM_ALLOWED_ACTIONS");

    // A click on the main window's message line: the main window takes the keyboard (it is not
    // blocked), and the small window stays in front of it.
    Click(form1(), messageLine);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return QApplication::activeWindow() == &form1(); }, kPatienceMs))
        << "the main window did not become active";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Above(*window, form1()); }, kPatienceMs))
        << "fell behind the main window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Above(*window, asker != nullptr ? *asker : form1()); },
                                kPatienceMs))
        << "fell behind its owner";
    window->hide();
    if (asker != nullptr) {
      asker->hide();
    }
  }
}

TEST_F(WindowManager, TheNameEntryAppearsAndTakesTheKeyboardWhileTheMainWindowIsHidden) {
  form1().Button17Click();  // what a champion's finish does: the main window makes way
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Managed(form1()); }, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form6(), kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([this] { return Managed(form6()); }, kPatienceMs));
  EXPECT_NE(Property(form6(), "WM_STATE").find("Normal"), std::string::npos)
      << Property(form6(), "WM_STATE");
  ExpectMoveOnly(form6());
  // The game's one window on the screen is its task-bar entry.
  EXPECT_EQ(Property(form6(), "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
      << Property(form6(), "_NET_WM_STATE");
  EXPECT_TRUE(
      QTest::qWaitFor([this] { return QApplication::activeWindow() == &form6(); }, kPatienceMs));
  EXPECT_EQ(QApplication::focusWidget(), form6().Edit1);
  EXPECT_EQ(Shell("xdotool getwindowfocus"), std::to_string(form6().winId()) + "\n");

  // Typed on the X server's keyboard, the name reaches the field.
  Shell("xdotool type --delay 20 Anna");
  EXPECT_TRUE(QTest::qWaitFor([this] { return form6().Edit1->text() == QStringLiteral("Anna"); },
                              kPatienceMs))
      << form6().Edit1->text().toStdString();

  // Minimised (openbox offers it), it is given back as a task bar gives a window back.
  Shell("xdotool windowminimize " + Id(form6()));
  if (!Minimised(form6())) {
    GTEST_SKIP() << "the window manager keeps the name entry on the screen, as its hints ask";
  }
  EXPECT_EQ(Property(form6(), "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
      << "minimised with no task-bar entry: nothing of the game left to click";
  Shell("xdotool windowactivate " + Id(form6()));
  EXPECT_TRUE(QTest::qWaitFor([this] { return InState(form6(), "Normal"); }, kPatienceMs))
      << Property(form6(), "WM_STATE");

  // The main window back, its entry stands for the game again.
  ShowManaged(form1());
  EXPECT_TRUE(QTest::qWaitFor(
      [this] {
        return Property(form6(), "_NET_WM_STATE").find("SKIP_TASKBAR") != std::string::npos;
      },
      kPatienceMs))
      << Property(form6(), "_NET_WM_STATE");
}

TEST_F(WindowManager, AMinimisedWindowComesBackWhenTheGameShowsItAgain) {
  ShowManaged(form2());  // the clearing question is asked from «Чемпионы»
  for (const OpenedWindow& c : SmallWindowsAsOpened()) {
    SCOPED_TRACE(c.name);
    QWidget& window = c.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return InState(window, "Normal"); }, kPatienceMs));
    ExpectSmallWindowHints(window);

    // openbox offers a minimise all the same, as Wayland compositors do.
    Shell("xdotool windowminimize " + Id(window));
    if (!Minimised(window)) {
      GTEST_SKIP() << c.name << " stays on the screen, as its hints ask";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }, kPatienceMs));
    // openbox minimises a dialog with the window it is transient for: the main window, with the
    // menus that bring the small window back, stays on the screen all the same.
    QTest::qWait(100);
    EXPECT_TRUE(InState(form1(), "Normal")) << "the main window went with it";

    c.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return InState(window, "Normal"); }, kPatienceMs))
        << Property(window, "WM_STATE");
    EXPECT_EQ(Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN"), std::string::npos)
        << Property(window, "_NET_WM_STATE");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, kPatienceMs));

    // Shown again after it was hidden, it says again what it is (the window manager forgot).
    if (&window != &form2()) {
      window.hide();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !Managed(window); }, kPatienceMs));
      c.open();
      ASSERT_TRUE(QTest::qWaitFor([&] { return InState(window, "Normal"); }, kPatienceMs));
      ExpectSmallWindowHints(window);
      window.hide();
    }
  }
}

TEST_F(WindowManager, TheHelpOpensBesideTheBoardAndTheMainWindowComesInFrontOfIt) {
  form1().N6->trigger();  // "Правила игры": no help file here, the game's own page
  ASSERT_NE(form1().Help(), nullptr);
  QWidget& help = *form1().Help();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&help, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Managed(help); }, kPatienceMs));
  EXPECT_EQ(Property(help, "WM_TRANSIENT_FOR").find("window id"), std::string::npos)
      << "a window of its own, not a dialog of the main window";

  // Where the window manager put it, frame and all, against the board on the screen.
  // openbox frames it; a window manager may draw no frame (kwin_x11 without its decorations).
  const bool framed = QTest::qWaitFor([&] { return help.frameGeometry() != help.geometry(); },
                                      WindowManagerName() == "Openbox" ? kPatienceMs : 3000);
  if (WindowManagerName() == "Openbox") {
    ASSERT_TRUE(framed) << "never framed";
  }
  const QRect helpFrame = help.frameGeometry();
  const QRect board(form1().Bevel1->mapToGlobal(QPoint(0, 0)), form1().Bevel1->size());
  const QRect screen = help.screen()->geometry();
  EXPECT_FALSE(helpFrame.intersects(board))
      << "help " << helpFrame.x() << "," << helpFrame.y() << " " << helpFrame.width() << "x"
      << helpFrame.height() << " over the board at " << board.x() << "," << board.y();
  EXPECT_TRUE(screen.contains(helpFrame)) << "off the screen";
  EXPECT_GE(help.width(), kHelpMinimumWidth);
  // The screen has room for it beside the main window: it covers none of it, frame and all.
  const QRect mainFrame = form1().frameGeometry();
  EXPECT_FALSE(helpFrame.intersects(mainFrame))
      << "help " << helpFrame.x() << "," << helpFrame.y() << " " << helpFrame.width() << "x"
      << helpFrame.height() << " over the main window at " << mainFrame.x() << "," << mainFrame.y()
      << " " << mainFrame.width() << "x" << mainFrame.height();

  // Dragged over the board (or on a screen without room beside it), the help covers it; a click
  // on the main window brings the board in front again. Where the two do not overlap, which is in
  // front shows nowhere, and a window manager may leave the stack as it is (IceWM).
  const QPoint messageLine = form1().Label99->geometry().center() + form1().centralWidget()->pos();
  const QPoint clicked = form1().mapToGlobal(messageLine);
  help.move(mainFrame.right() - 100, mainFrame.y());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return help.frameGeometry().intersects(board) && !help.frameGeometry().contains(clicked);
      },
      kPatienceMs))
      << "the help was not moved over the board, clear of the point to click";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Above(help, form1()); }, kPatienceMs));
  Click(form1(), messageLine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Above(form1(), help); }, kPatienceMs))
      << "the help stays above the main window";
}

TEST_F(WindowManager, AMaximiseRequestLeavesAFixedSizeWindowAsItIs) {
  // Asked for as Qt's own title bar asks for it on Wayland: the request goes to the window
  // manager, which refuses a fixed-size window, while Qt takes the window for maximised.
  const auto maximise = [](QWidget& window) {
    window.windowHandle()->setWindowStates(Qt::WindowMaximized);
  };
  const auto maximised = [](const QWidget& window) {
    return Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED") != std::string::npos;
  };
  std::vector<QWidget*> windows = {&form1()};
  for (QWidget* window : SmallWindows()) {
    windows.push_back(window);
  }
  for (QWidget* window : windows) {
    SCOPED_TRACE(window->objectName().toStdString());
    ShowManaged(*window);
    QWindow& handle = *window->windowHandle();
    const QSize size = window->size();
    maximise(*window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(handle.windowStates() & Qt::WindowMaximized); },
                                kPatienceMs))
        << "left maximised";
    EXPECT_EQ(handle.maximumSize(), size) << "its limits are kept";
    QTest::qWait(300);  // whatever the window manager answers
    EXPECT_FALSE(handle.windowStates() & Qt::WindowMaximized);
    EXPECT_FALSE(maximised(*window)) << Property(*window, "_NET_WM_STATE");
    EXPECT_EQ(window->size(), size);
    if (window != &form1()) {
      window->hide();
    }
  }

  // The help window may grow: maximised, it stays so.
  form1().N6->trigger();
  QWidget& help = *form1().Help();
  ShowManaged(help);
  const QSize helpSize = help.size();
  maximise(help);
  EXPECT_TRUE(QTest::qWaitFor([&] { return maximised(help); }, kPatienceMs))
      << Property(help, "_NET_WM_STATE");
  EXPECT_TRUE(QTest::qWaitFor([&] { return help.width() > helpSize.width(); }, kPatienceMs));
  EXPECT_TRUE(help.windowHandle()->windowStates() & Qt::WindowMaximized);
}

}  // namespace
}  // namespace fifteen
