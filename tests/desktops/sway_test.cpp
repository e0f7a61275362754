// The real windows as a client of sway (with_sway.sh starts a private headless one), a desktop
// that keeps its floating windows in one stack that focus reorders and that hides windows in its
// scratchpad: the clearing question stays in front of «Чемпионы», and a small window the desktop
// hid comes back when the player asks the game for it. What sway did is read back from its tree
// with swaymsg, as a desktop sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>
#include <QWindow>
#include <string>

#include "fixtures/desktop_commands.h"
#include "fixtures/six_windows.h"

namespace fifteen {
namespace {

using testing::kPatienceMs;
using testing::Shell;

// A sway command on the window with this title, as a key binding would run it.
void SwayDoes(const QWidget& window, const std::string& command) {
  Shell("swaymsg '[title=\"^" + window.windowTitle().toStdString() + "$\"] " + command +
        "' >/dev/null");
}

// Where sway keeps a window: on the output's workspace (and how high in its floating stack, 0 at
// the bottom), in the scratchpad, or nowhere.
struct Place {
  bool found = false;
  bool scratchpad = false;
  bool visible = false;
  int floatingLevel = -1;
};

void FindIn(const QJsonObject& node, const QString& title, bool inScratchpad, Place& place) {
  const bool scratchpad = inScratchpad || node.value(QStringLiteral("name")).toString() ==
                                              QStringLiteral("__i3_scratch");
  const QJsonArray floating = node.value(QStringLiteral("floating_nodes")).toArray();
  for (qsizetype i = 0; i < floating.size(); ++i) {
    const QJsonObject child = floating.at(i).toObject();
    if (child.value(QStringLiteral("name")).toString() == title) {
      place.found = true;
      place.scratchpad = scratchpad;
      place.visible = child.value(QStringLiteral("visible")).toBool();
      place.floatingLevel = static_cast<int>(i);
    }
    FindIn(child, title, scratchpad, place);
  }
  for (const QJsonValue child : node.value(QStringLiteral("nodes")).toArray()) {
    const QJsonObject object = child.toObject();
    if (object.value(QStringLiteral("name")).toString() == title &&
        object.value(QStringLiteral("type")).toString() == QStringLiteral("con")) {
      place.found = true;
      place.scratchpad = scratchpad;
      place.visible = object.value(QStringLiteral("visible")).toBool();
    }
    FindIn(object, title, scratchpad, place);
  }
}

Place PlaceOf(const QWidget& window) {
  Place place;
  const QJsonDocument tree =
      QJsonDocument::fromJson(QByteArray::fromStdString(Shell("swaymsg -r -t get_tree")));
  FindIn(tree.object(), window.windowTitle(), false, place);
  return place;
}

bool OnScreen(const QWidget& window) {
  const Place place = PlaceOf(window);
  return place.found && !place.scratchpad && place.visible;
}

void ShowOnScreen(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kPatienceMs))
      << window.windowTitle().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&window] { return OnScreen(window); }, kPatienceMs))
      << window.windowTitle().toStdString() << " never on sway's screen";
  // sway gives a new window the keyboard.
  ASSERT_TRUE(
      QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }, kPatienceMs))
      << window.windowTitle().toStdString() << " never active";
}

class Sway : public testing::SixWindows {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
        << "run under with_sway.sh";
    CreateWindows("Petr\r\n00:30\r\n");
    ShowOnScreen(form1());
  }
};

TEST_F(Sway, TheClearingQuestionStaysInFrontOfTheChampions) {
  form1().N10->trigger();
  ShowOnScreen(form2());
  form2().Button2Click();  // «Очистить список»
  ShowOnScreen(form3());
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return PlaceOf(form3()).floatingLevel > PlaceOf(form2()).floatingLevel; },
      kPatienceMs))
      << "«" << form3().windowTitle().toStdString() << "» opened behind «Чемпионы»";

  // A click on «Чемпионы» focuses it, which raises it in sway's floating stack.
  SwayDoes(form2(), "focus");
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return PlaceOf(form3()).floatingLevel > PlaceOf(form2()).floatingLevel; },
      kPatienceMs))
      << "the question fell behind «Чемпионы»: level " << PlaceOf(form3()).floatingLevel
      << " under " << PlaceOf(form2()).floatingLevel;

  // Covered by the main window, it comes forward when «Очистить список» asks again.
  SwayDoes(form1(), "focus");
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return PlaceOf(form1()).floatingLevel > PlaceOf(form3()).floatingLevel; },
      kPatienceMs));
  form2().Button2Click();
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return PlaceOf(form3()).floatingLevel > PlaceOf(form1()).floatingLevel; },
      kPatienceMs))
      << "asked again, the question stays behind the main window";
}

TEST_F(Sway, ASmallWindowInTheScratchpadComesBackWhenTheGameShowsIt) {
  for (const OpenedWindow& c : SmallWindowsAsOpened()) {
    SCOPED_TRACE(c.name);
    QWidget& window = c.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OnScreen(window); }, kPatienceMs));
    SwayDoes(window, "move scratchpad");
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlaceOf(window).scratchpad; }, kPatienceMs));
    c.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return OnScreen(window); }, kPatienceMs))
        << "left in the scratchpad";
  }
}

}  // namespace
}  // namespace fifteen
