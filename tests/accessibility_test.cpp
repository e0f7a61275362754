// What a screen reader gets from the six windows, read through Qt's accessibility interface as an
// assistive technology reads it: each control's role, name, description, value and whether it
// is shown, at start and as a game goes on.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "fixtures/board_text.h"
#include "fixtures/six_windows.h"
#include "fixtures/window_driving.h"

namespace fifteen {
namespace {

using testing::BoardFromText;
using testing::TypeText;

// What a reader gets from one control.
struct Reading {
  // The defaults describe a control that gives the reader nothing. Read returns them when there is
  // no interface, and as no row of the tables below expects NoRole, such a control cannot match by
  // accident.
  QAccessible::Role role = QAccessible::NoRole;
  std::string name;
  std::string description;
  std::string value;
  bool shown = false;
};

// Asks Qt for the object's accessible interface and copies out what the tests compare, so a
// Reading is a snapshot: it does not follow later changes, and a test reads again after each step.
// A missing interface is recorded with ADD_FAILURE because the ASSERT macros cannot be used in a
// function that returns a value.
Reading Read(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (iface == nullptr) {
    ADD_FAILURE() << "no accessible interface";
    return {};
  }
  // The values fill Reading in the order of its fields, so the two must be changed together. Qt
  // reports the state as "invisible", hence the negation for `shown`.
  return {iface->role(), iface->text(QAccessible::Name).toStdString(),
          iface->text(QAccessible::Description).toStdString(),
          iface->text(QAccessible::Value).toStdString(), !iface->state().invisible};
}

std::string Name(QObject* object) {
  return Read(object).name;
}

// The names of the controls that label `object` for a reader.
std::vector<std::string> LabelledBy(QObject* object) {
  std::vector<std::string> labels;
  // The filter asks for label relations, and each pair holds the interface of the related control
  // first. The name is read from that interface, so a caption counts as a reader would speak it.
  const auto relations =
      QAccessible::queryAccessibleInterface(object)->relations(QAccessible::Label);
  for (const auto& [label, relation] : relations) {
    labels.push_back(label->text(QAccessible::Name).toStdString());
  }
  return labels;
}

class Accessibility : public testing::SixWindows {
 protected:
  // The champions file is handed over as bytes: the name in Windows-1251, then the time, each line
  // ended by CR LF. The grid test below expects this pair in its first row, so the two change
  // together.
  Accessibility() { CreateWindows("\xC2\xE0\xF1\xFF\r\n01:57\r\n"); }  // "Вася", 01:57

  // A child widget counts as visible only when its window is shown too. Without this step each row
  // that expects `shown` to be true would fail, whatever the control's own setting.
  void ShowAll() {
    for (QWidget* window : AllWindows()) {
      window->show();
    }
  }
};

// Walks one table of expected readings over all six windows. A control is looked up inside its own
// window because object names repeat: Button1 exists in each of them.
TEST_F(Accessibility, EveryControlIsReadByItsRoleAndName) {
  ShowAll();
  struct Case {
    QWidget* window;
    const char* control;  // objectName; null for the window itself
    QAccessible::Role role;
    const char* name;
    const char* description;
    bool shown;
  };
  using R = QAccessible::Role;
  // A tile's description follows from its button number n: row (n - 1) / 4 + 1, column (n - 1) % 4
  // + 1. Button7 gives 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3, so "ряд 2, столбец 3". The combo box is
  // named by its current choice, which leaves its caption to the description. Hidden controls are
  // listed as well, since they keep their role and name.
  const Case cases[] = {
      // The main window: the board, its tiles named by caption and placed by description; the
      // blank's button is left out; the time control is hidden until a timed game.
      {&form1(), nullptr, R::Window, "Игра «Пятнадцать»", "", true},
      {&form1(), "Button1", R::Button, "1", "ряд 1, столбец 1", true},
      {&form1(), "Button7", R::Button, "7", "ряд 2, столбец 3", true},
      {&form1(), "Button12", R::Button, "12", "ряд 3, столбец 4", true},
      {&form1(), "Button15", R::Button, "15", "ряд 4, столбец 3", true},
      {&form1(), "Button16", R::Button, "16", "ряд 4, столбец 4", false},
      {&form1(), "Button17", R::Button, "Button17", "", false},
      {&form1(), "Label99", R::StaticText, "", "", true},
      {&form1(), "GroupBox1", R::Grouping, "Контроль времени", "", false},
      // The clock line, empty before the first tick, is read by the caption of its group.
      {&form1(), "Label5", R::StaticText, "Контроль времени", "", false},
      {&form1(), "ProgressBar1", R::ProgressBar, "Прошедшее время", "", false},
      // Settings
      {&form4(), nullptr, R::Dialog, "Настройки игры", "", true},
      {&form4(), "RadioGroup1", R::Grouping, "Настройки времени", "", true},
      {&form4(), "RadioButton1", R::RadioButton, "Без учёта времени", "", true},
      {&form4(), "RadioButton2", R::RadioButton, "Выбрать время игры", "", true},
      {&form4(), "ComboBox1", R::ComboBox, "1 минута", "Время игры", false},
      {&form4(), "Button1", R::Button, "OK", "", true},
      // Champions and clearing
      {&form2(), nullptr, R::Dialog, "Чемпионы", "", true},
      {&form2(), "StringGrid1", R::Table, "Список чемпионов", "", true},
      {&form2(), "Button1", R::Button, "Закрыть", "", true},
      {&form2(), "Button2", R::Button, "Очистить список", "", true},
      {&form3(), nullptr, R::Dialog, "Удаление списка чемпионов", "", true},
      {&form3(), "Label1", R::StaticText, "Вы уверены,", "", true},
      {&form3(), "Label2", R::StaticText, "что список чемпионов нужно очистить?", "", true},
      {&form3(), "Button1", R::Button, "Да, удалить!", "", true},
      {&form3(), "Button2", R::Button, "Нет, не удалять!", "", true},
      // Name entry: the field is named by the request above it.
      {&form6(), nullptr, R::Dialog, "   Поздравляем !", "", true},
      {&form6(), "Label1", R::StaticText, "Введите своё имя", "", true},
      {&form6(), "Edit1", R::EditableText, "Введите своё имя", "", true},
      {&form6(), "Button1", R::Button, "Запомнить", "", true},
      // Too slow
      {&form5(), nullptr, R::Dialog, "Это конец", "", true},
      {&form5(), "Label1", R::StaticText, "Ваш результат хуже имеющихся", "", true},
      {&form5(), "RadioGroup1", R::Grouping, "Что теперь делать?", "", true},
      {&form5(), "RadioButton1", R::RadioButton, "Посмотреть список чемпионов", "", true},
      {&form5(), "RadioButton2", R::RadioButton, "Даже смотреть не хочу !!!", "", true},
      {&form5(), "Button1", R::Button, "ОК", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString() + " " + (c.control ? c.control : "window"));
    // findChild searches the whole tree below the window, so controls nested in a group box are
    // found as well as direct children.
    QObject* control = c.control == nullptr
                           ? c.window
                           : c.window->findChild<QWidget*>(QString::fromLatin1(c.control));
    // A misspelt or renamed control stops the test here, before Read is handed a null object.
    ASSERT_NE(control, nullptr);
    const Reading reading = Read(control);
    EXPECT_EQ(reading.role, c.role);
    EXPECT_EQ(reading.name, c.name);
    EXPECT_EQ(reading.description, c.description);
    EXPECT_EQ(reading.shown, c.shown);
  }
  // A reader says which choice is taken and which button cannot be pressed yet.
  QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(form5().RadioButton1);
  EXPECT_TRUE(choice->state().checked);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(form5().RadioButton2)->state().checked);
  // The name field is still empty at this point, which is why the button is disabled; the last
  // test types a name and expects it enabled.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(form6().Button1)->state().disabled);
}

TEST_F(Accessibility, MenusAndTheirItemsAreReadByTheirTexts) {
  form1().show();
  // The menu bar's children are its menus in the order shown, so comparing whole lists checks the
  // order and the number of titles along with the texts.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form1().MainMenu1);
  ASSERT_EQ(bar->role(), QAccessible::MenuBar);
  std::vector<std::string> titles;
  for (int i = 0; i < bar->childCount(); ++i) {
    titles.push_back(bar->child(i)->text(QAccessible::Name).toStdString());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Игра", "Настройки", "Помощь"}));

  struct Case {
    QMenu* menu;
    const char* title;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {form1().N1, "Игра", {"Перемешать", "Чемпионы", "Выход"}},
      {form1().N7, "Настройки", {"Время игры"}},
      {form1().N4, "Помощь", {"Правила игры", "Об авторе", "О программе", "Что нового?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The menus are queried without being opened, so their names and items must be available
    // before a user pulls them down.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(c.menu);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name).toStdString(), c.title) << "an opened menu is named";
    std::vector<std::string> items;
    for (int i = 0; i < menu->childCount(); ++i) {
      // This expectation also rules out a separator, which has a role of its own. It does not stop
      // the loop, so the list of names is still completed and compared.
      EXPECT_EQ(menu->child(i)->role(), QAccessible::MenuItem);
      items.push_back(menu->child(i)->text(QAccessible::Name).toStdString());
    }
    EXPECT_EQ(items, c.items);
  }
}

TEST_F(Accessibility, TheReaderFollowsTheBoardTheCountersAndTheMessages) {
  form1().show();
  form1().N2->trigger();  // "Перемешать"
  // Replaces the shuffled board with a known one that is one move from solved: the blank is in
  // cell 15 and tile 15 in cell 16, so fourteen tiles are in place. The game has to be started
  // first, as the clicks below are played in it.
  form1().GameLogic().LayBoard(
      BoardFromText(" 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15"));

  // The tiles are named by what they show; the blank's button is the one left out.
  EXPECT_EQ(Name(form1().Button15), "16");
  EXPECT_FALSE(Read(form1().Button15).shown);
  EXPECT_EQ(Read(form1().Button16).name, "15");
  EXPECT_TRUE(Read(form1().Button16).shown);
  EXPECT_EQ(Read(form1().Button16).description, "ряд 4, столбец 4") << "the place stays the cell's";

  // Each counter is read with its caption.
  EXPECT_EQ(Name(form1().Label2), "0");
  EXPECT_EQ(LabelledBy(form1().Label2), std::vector<std::string>{"Количество ходов :"});
  EXPECT_EQ(LabelledBy(form1().Label4),
            std::vector<std::string>{"Количество фишек на своих местах :"});
  EXPECT_EQ(Read(form1().Label4).role, QAccessible::StaticText);

  // A refused move, then the move that solves the board.
  QTest::mouseClick(form1().Button1, Qt::LeftButton);
  EXPECT_EQ(Name(form1().Label99), "Переставить нельзя !!!");
  QTest::mouseClick(form1().Button16, Qt::LeftButton);
  EXPECT_EQ(Name(form1().Label99), "Игра закончена !!!");
  // Two tiles were clicked but the counter reads 1, which shows that the refused move was not
  // counted. Tile 15 has slid from cell 16 to cell 15, so all fifteen tiles are now in place and
  // the hidden button is Button16 again.
  EXPECT_EQ(Name(form1().Label2), "1");
  EXPECT_EQ(Name(form1().Label4), "15");
  EXPECT_FALSE(Read(form1().Button16).shown);
  EXPECT_EQ(Name(form1().Button15), "15");
  EXPECT_TRUE(Read(form1().Button15).shown);
}

TEST_F(Accessibility, TheClockLineAndTheBarAreReadInATimedGame) {
  form1().show();
  form1().GameLogic().ApplySettings(true, 0);  // "Выбрать время игры", "1 минута", "OK"
  // Blocks the timer's own signals until the test ends. A real tick arriving on a slow machine
  // would otherwise be added to the three made by hand and spoil the exact values.
  const QSignalBlocker realTicks(form1().Timer2);

  EXPECT_TRUE(Read(form1().GroupBox1).shown);
  EXPECT_TRUE(Read(form1().Label5).shown);
  const Reading bar = Read(form1().ProgressBar1);
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(bar.name, "Прошедшее время");
  // Numbers are read through a separate interface, which is null for a control that has no value;
  // hence the check before it is used.
  QAccessibleValueInterface* value =
      QAccessible::queryAccessibleInterface(form1().ProgressBar1)->valueInterface();
  ASSERT_NE(value, nullptr);
  // One minute gives a maximum of 60, and each tick moves the bar by one, so three ticks must read
  // as 3. The handler is called directly, without waiting for the seconds to pass.
  EXPECT_EQ(value->maximumValue().toInt(), 60);
  EXPECT_EQ(value->currentValue().toInt(), 0);

  for (int tick = 0; tick < 3; ++tick) {
    form1().Timer2Timer();
  }
  EXPECT_EQ(value->currentValue().toInt(), 3);
  EXPECT_EQ(Read(form1().ProgressBar1).value, "3");
  const std::string clock = Name(form1().Label5);
  EXPECT_FALSE(clock.empty());
  // While the line is empty, its name is the caption of its group, as the first test expects.
  // Equality with the label's own text shows that the clock has replaced that caption.
  EXPECT_EQ(clock, form1().Label5->text().toStdString()) << "a reader gets the clock as shown";
}

TEST_F(Accessibility, TheChampionsGridIsReadByItsHeadings) {
  form2().show();
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form2().StringGrid1);
  QAccessibleTableInterface* table = grid->tableInterface();
  ASSERT_NE(table, nullptr);
  // The grid keeps ten places although the file holds one champion, and the headings are not
  // counted as a row.
  EXPECT_EQ(table->rowCount(), 10);
  EXPECT_EQ(table->columnCount(), 3);

  struct Case {
    int row;
    int column;
    const char* name;
    const char* heading;
  };
  // Rows count from 0, so row 9 is place 10. An unfilled place still reads its number and
  // headings, with an empty name.
  const Case cases[] = {
      {0, 0, "1", "Место"},  {0, 1, "Вася", "Имя чемпиона"}, {0, 2, "01:57", "Время"},
      {9, 0, "10", "Место"}, {9, 1, "", "Имя чемпиона"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* cell = table->cellAt(c.row, c.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), c.name);
    const auto headings = cell->tableCellInterface()->columnHeaderCells();
    // Must stop the test on failure, because first() may not be called on an empty list.
    ASSERT_EQ(headings.size(), 1);
    EXPECT_EQ(headings.first()->text(QAccessible::Name).toStdString(), c.heading);
    // Qt hands out the heading as an interface of its own, which the reader is to let go.
    for (QAccessibleInterface* heading : headings) {
      // Deleting goes by id, and it comes last because the heading's name is read through the same
      // pointer just above.
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(heading));
    }
  }
}

TEST_F(Accessibility, TheNameFieldKeepsItsNameAndReadsWhatIsTyped) {
  form6().show();
  // The typed text must arrive as the field's value and leave its name alone; otherwise a reader
  // would lose the request that tells what to enter.
  TypeText(*form6().Edit1, QString::fromUtf8("Вася"));
  const Reading field = Read(form6().Edit1);
  EXPECT_EQ(field.name, "Введите своё имя");
  EXPECT_EQ(field.value, "Вася");
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(form6().Button1)->state().disabled);
}

}  // namespace
}  // namespace fifteen
