// The settings window on real widgets: its controls, the two modes and what "OK" does to the
// main window. The mode's rules are the logic's and are tested there.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "fixtures/game_windows.h"

namespace fifteen {
namespace {

class SettingsWindow : public testing::GameWindows {
 protected:
  void Open() {
    form1->N8->trigger();
    ASSERT_TRUE(form4->isVisible());
  }
  // A click on the round button itself, as the player makes it.
  void Choose(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  // Types over the list's text, as the player does with the list focused (only then does the
  // list complete what is typed).
  void Type(const char* text) {
    form4->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form4.get()));
    form4->ComboBox1->setFocus();
    form4->ComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(form4->ComboBox1, QString::fromLatin1(text));
  }
};

TEST_F(SettingsWindow, OpensUntimedWithTheListHidden) {
  EXPECT_EQ(form4->windowTitle(), QStringLiteral("Настройки игры"));
  EXPECT_EQ(form4->size(), QSize(168, 150));
  EXPECT_EQ(form4->minimumSize(), form4->maximumSize());
  EXPECT_FALSE(form4->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form4->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form4->windowIcon().availableSizes().value(0), QSize(32, 32));
  EXPECT_FALSE(form4->isVisible());

  struct Place {
    QWidget* control;
    const char* name;
    QRect geometry;
    bool bold;
  };
  const Place places[] = {
      {form4->RadioGroup1, "RadioGroup1", {8, 8, 153, 105}, true},
      {form4->RadioButton1, "RadioButton1", {16, 32, 129, 17}, false},
      {form4->RadioButton2, "RadioButton2", {16, 56, 137, 17}, false},
      {form4->ComboBox1, "ComboBox1", {40, 80, 81, 21}, false},
      {form4->Button1, "Button1", {56, 120, 49, 25}, true},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.control->objectName(), QString::fromLatin1(p.name));
    EXPECT_EQ(p.control->geometry(), p.geometry);
    // All on the window itself: the frame only draws a caption around the radio buttons.
    EXPECT_EQ(p.control->parentWidget(), form4.get());
    const QFontInfo font(p.control->font());
    EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.bold(), p.bold);
  }
  EXPECT_EQ(form4->RadioGroup1->title(), QStringLiteral("Настройки времени"));
  EXPECT_EQ(form4->RadioButton1->text(), QStringLiteral("Без учёта времени"));
  EXPECT_EQ(form4->RadioButton2->text(), QStringLiteral("Выбрать время игры"));
  EXPECT_EQ(form4->Button1->text(), QStringLiteral("OK"));
  EXPECT_TRUE(form4->RadioButton1->isChecked());
  EXPECT_FALSE(form4->RadioButton2->isChecked());
  EXPECT_FALSE(form4->ComboBox1->isVisibleTo(form4.get()));

  QComboBox* list = form4->ComboBox1;
  EXPECT_TRUE(list->isEditable());
  EXPECT_EQ(list->currentText(), QStringLiteral("1 минута"));
  EXPECT_EQ(list->maxVisibleItems(), 8);
  const QStringList entries = {"1 минута", "2 минуты", "3 минуты", "4 минуты", "5 минут",
                               "6 минут",  "7 минут",  "8 минут",  "9 минут",  "10 минут",
                               "11 минут", "12 минут", "13 минут", "14 минут", "15 минут"};
  ASSERT_EQ(list->count(), entries.size());
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_EQ(list->itemText(i), entries[i]) << i;
  }
}

TEST_F(SettingsWindow, OkSetsUpTheMainWindowInEitherMode) {
  struct Case {
    const char* name;
    std::function<void()> choose;
    bool timed;
    int limit;  // seconds; the progress bar's maximum
  };
  const Case cases[] = {
      {"untimed", [] {}, false, 0},
      {"1 минута", [this] { Choose(form4->RadioButton2); }, true, 60},
      {"15 минут",
       [this] {
         Choose(form4->RadioButton2);
         form4->ComboBox1->setCurrentIndex(14);
       },
       true, 900},
      {"back to untimed", [] {}, false, 0},
      {"typed 7, completed to an entry",
       [this] {
         Choose(form4->RadioButton2);
         Type("7");
       },
       true, 420},
      {"typed text that is no entry",
       [this] {
         Choose(form4->RadioButton2);
         Type("abc");
       },
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Choose(form4->RadioButton1);
    c.choose();
    Click(form4->Button1);

    EXPECT_FALSE(form4->isVisible());
    const GameState& state = form1->GameLogic().State();
    EXPECT_EQ(state.Timed, c.timed);
    EXPECT_FALSE(state.GameOver) << "a new game has started";
    EXPECT_EQ(Text(form1->Label1), "Количество ходов :");
    EXPECT_EQ(form1->GroupBox1->isVisible(), c.timed);
    EXPECT_EQ(form1->Label5->isVisible(), c.timed);
    EXPECT_EQ(form1->ProgressBar1->isVisible(), c.timed);
    EXPECT_EQ(form1->ProgressBar1->isEnabled(), c.timed);
    EXPECT_EQ(ClientHeight(), c.timed ? 337 : 264);
    EXPECT_EQ(form1->width(), 313);
    EXPECT_EQ(form1->Timer2->isActive(), c.timed);
    if (c.timed) {
      EXPECT_EQ(form1->Timer2->interval(), 955);
      EXPECT_EQ(state.Clock.ProgressBar1.Max, c.limit);
      EXPECT_EQ(form1->ProgressBar1->value(), 0);
      // A bar of no length is drawn empty, not as a busy indicator.
      EXPECT_GT(form1->ProgressBar1->maximum(), form1->ProgressBar1->minimum());
      if (c.limit > 0) {
        EXPECT_EQ(form1->ProgressBar1->maximum(), c.limit);
      }
    }
  }
  // The limit of 0 runs out on the first tick.
  form1->Timer2Timer();
  EXPECT_EQ(Text(form1->Label99), "Ваше время истекло");
  EXPECT_EQ(Text(form1->Label5), " 1 секунда");
  EXPECT_FALSE(form1->Timer2->isActive());
}

TEST_F(SettingsWindow, TimedModeAlwaysStartsFromTheFirstEntry) {
  Open();
  Choose(form4->RadioButton2);
  EXPECT_TRUE(form4->ComboBox1->isVisible());
  form4->ComboBox1->setCurrentIndex(5);
  Click(form4->Button1);

  // Reopened, the window offers the last choice; choosing the mode it is in changes nothing.
  Open();
  EXPECT_TRUE(form4->RadioButton2->isChecked());
  EXPECT_EQ(form4->ComboBox1->currentText(), QStringLiteral("6 минут"));
  Choose(form4->RadioButton2);
  EXPECT_EQ(form4->ComboBox1->currentText(), QStringLiteral("6 минут"));

  Choose(form4->RadioButton1);
  EXPECT_TRUE(form4->RadioButton1->isChecked());
  EXPECT_FALSE(form4->RadioButton2->isChecked());
  EXPECT_FALSE(form4->ComboBox1->isVisible());
  Choose(form4->RadioButton2);
  EXPECT_TRUE(form4->ComboBox1->isVisible());
  EXPECT_EQ(form4->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(form4->ComboBox1->currentText(), QStringLiteral("1 минута"));

  // A typed text gives way to the first entry as well.
  Type("xyz");
  EXPECT_EQ(form4->SelectedIndex(), -1);
  Choose(form4->RadioButton1);
  Choose(form4->RadioButton2);
  EXPECT_EQ(form4->ComboBox1->currentText(), QStringLiteral("1 минута"));
  EXPECT_EQ(form4->SelectedIndex(), 0);
}

TEST_F(SettingsWindow, OnlyOkLeavesIt) {
  Open();
  EXPECT_FALSE(form4->close());
  EXPECT_TRUE(form4->isVisible());
  EXPECT_TRUE(form1->GameLogic().State().GameOver) << "the board stays locked";
}

TEST_F(SettingsWindow, TheFocusGoesFromTheCheckedButtonToOkThenToTheList) {
  Open();
  Choose(form4->RadioButton2);
  form4->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form4.get()));
  form4->RadioButton2->setFocus();
  QTest::keyClick(form4->RadioButton2, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form4->Button1);
  QTest::keyClick(form4->Button1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form4->ComboBox1);
  // Back to the checked radio button, past the unchecked one.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form4->RadioButton2);
}

}  // namespace
}  // namespace fifteen
