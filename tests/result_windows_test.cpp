// The champions window, the clear confirmation, the name entry and the too-slow result, each on
// a real champions table in a scratch directory, with a bare window standing in for the main one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "champions/champions.h"
#include "champions/store.h"
#include "fixtures/champions_files.h"
#include "fixtures/fake_store.h"
#include "fixtures/form_table.h"
#include "fixtures/recording_window.h"
#include "fixtures/temp_dir.h"
#include "fixtures/window_driving.h"
#include "flows/flows.h"
#include "forms/error.h"
#include "forms/forms.h"
#include "forms/lose_dialog.h"
#include "forms/qt_front_end.h"
#include "forms/top.h"
#include "forms/win_dialog.h"

namespace fifteen {
namespace {

using testing::ActivateWindow;
using testing::FormTable;
using testing::GridRows;
using testing::MessageBoxWatcher;
using testing::ReadBytes;
using testing::TempDir;
using testing::TypeText;
using testing::WriteBytes;

// Two champions as the game writes them; the first name is "Вася" in windows-1251.
constexpr char kTwoChampions[] = "\xC2\xE0\xF1\xFF\r\n01:57\r\nPetr\r\n03:10\r\n";

// The grid as GridRows gives it when the table is empty. The heading takes index 0, so place n
// stands at rows[n] and a test can overwrite rows[2] to expect a second champion. Place 4 with
// nobody in it reads "4 |  | ".
std::vector<std::string> EmptyGrid() {
  std::vector<std::string> rows{"Место | Имя чемпиона | Время"};
  for (int place = 1; place <= 10; ++place) {
    rows.push_back(std::to_string(place) + " |  | ");
  }
  return rows;
}

// The order of the members matters: they are built from top to bottom and destroyed from bottom to
// top. The scratch directory comes first because the constructor already needs it for the table;
// the windows come last because they take `flows`, which in turn takes `front`, `game` and
// `table`. Moving a member above one it uses would hand it an object that does not exist yet.
class ResultWindows : public ::testing::Test {
 protected:
  // The table on the champions file in the scratch directory, or on `store`.
  explicit ResultWindows(std::unique_ptr<ChampionsStorage> store = nullptr)
      : table(store != nullptr ? std::move(store)
                               : std::make_unique<ChampionsStore>(ChampionsFile())) {
    // Each window finds the others as in the game.
    for (const auto& [id, form] : {std::pair<FormId, QWidget*>{FormId::Form1, &main},
                                   {FormId::Form2, &form2},
                                   {FormId::Form3, &form3},
                                   {FormId::Form5, &form5},
                                   {FormId::Form6, &form6}}) {
      // Done in the constructor's body, when all the members exist, so the addresses put in are
      // those of finished windows. Form4 has no entry.
      forms.Put(id, form);
    }
  }

  // The main window starts out visible. A test that wants to see it brought back hides it first,
  // otherwise its isVisible() check would hold without the flow doing anything.
  void SetUp() override { main.show(); }

  // Loads the table from a file of these bytes.
  void Load(const std::string& bytes) {
    // The bytes go straight to the disk, past the table, which takes them in with the load that
    // follows. In FailingFile the table stands on a FakeStore instead, which Refusing() has
    // already filled with the same two champions.
    WriteBytes(ChampionsFile(), bytes);
    EXPECT_EQ(table.LoadChampions(), kDone);
  }

  // Called while `table` is still being initialised, so it may use nothing declared after `dir`.
  std::filesystem::path ChampionsFile() const { return dir / "toppop.res"; }

  TempDir dir;
  QWidget main;  // stands in for the main window Form1
  ::fifteen::testing::RecordingWindow mainLogic;
  Champions table;
  FormTable forms;
  ::fifteen::testing::RecordingResults results;
  // The callable answers 0 each time, so nothing the game derives from it differs between runs.
  Game game{mainLogic, results, [] { return 0u; }};
  ChampionsThread* noThread = nullptr;
  // `forms` is still empty at this point; the constructor's body fills it once the windows below
  // are built.
  QtFrontEnd front{mainLogic, &main, forms, table, noThread};
  Flows flows{front, game, table};
  // The four windows share one Flows, hence one table: what is recorded through Form6 or cleared
  // through Form3 is what Form2 shows.
  TForm2 form2{flows};
  TForm6 form6{flows};
  TForm5 form5{flows};
  TForm3 form3{flows};
};

TEST_F(ResultWindows, EachWindowHasItsTitleFixedFrameAndPlace) {
  struct Case {
    QWidget* window;
    const char* name;
    const char* title;
    int width, height;
  };
  const Case cases[] = {
      {&form2, "Form2", "Чемпионы", 402, 320},
      {&form3, "Form3", "Удаление списка чемпионов", 337, 91},
      {&form6, "Form6", "   Поздравляем !", 154, 96},
      {&form5, "Form5", "Это конец", 225, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.window->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.window->windowTitle(), QString::fromUtf8(c.title));
    // Equal minimum and maximum sizes are what keep the player from resizing the window.
    EXPECT_EQ(c.window->minimumSize(), QSize(c.width, c.height));
    EXPECT_EQ(c.window->maximumSize(), QSize(c.width, c.height));
    const Qt::WindowFlags flags = c.window->windowFlags();
    // With this hint Qt leaves out its default title bar buttons, so the three hints below are
    // present only if asked for.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
  }
  EXPECT_EQ(form3.pos(), QPoint(273, 190));
  // The available geometry leaves out what the desktop reserves, such as a task bar, so the
  // windows are centred in the space that is left.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The casts give the list one element type; the three pointers are of different classes, from
  // which none could be deduced.
  for (QWidget* centred : {static_cast<QWidget*>(&form2), static_cast<QWidget*>(&form6),
                           static_cast<QWidget*>(&form5)}) {
    SCOPED_TRACE(centred->windowTitle().toStdString());
    // One pixel of play, because QRect::center() rounds down. On a screen 801 wide the centre is
    // 400, while a window 402 wide placed at (801 - 402) / 2 = 199 has its centre at (199 + 600) /
    // 2 = 399.
    EXPECT_LE(std::abs(centred->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(centred->geometry().center().y() - screen.center().y()), 1);
  }
}

// Every control where the player expects it, with its caption whole and in a font that has
// Cyrillic letters (no fallback).
TEST_F(ResultWindows, ControlsStandAtTheirPlacesWithCaptionsThatFit) {
  struct Case {
    QWidget* window;
    const char* name;
    QRect geometry;
    const char* caption;
    const char* family;
    bool bold;
  };
  // Positions count from the control's parent. RadioButton1 reaches x = 24 + 177 = 201, which is
  // inside RadioGroup1 (16 to 209) when both count from the window, but would stick out of a frame
  // 193 wide if it counted from the frame.
  const Case cases[] = {
      {&form2, "StringGrid1", {10, 5, 383, 276}, "", "Comfortaa", false},
      {&form2, "Button1", {224, 288, 97, 25}, "Закрыть", "Liberation Sans", true},
      {&form2, "Button2", {80, 288, 121, 25}, "Очистить список", "Liberation Sans", true},
      {&form3, "Label1", {8, 0, 329, 23}, "Вы уверены,", "Comfortaa", true},
      {&form3,
       "Label2",
       {8, 24, 329, 23},
       "что список чемпионов нужно очистить?",
       "Comfortaa",
       true},
      {&form3, "Button1", {32, 56, 121, 25}, "Да, удалить!", "Liberation Sans", true},
      {&form3, "Button2", {176, 56, 137, 25}, "Нет, не удалять!", "Liberation Sans", true},
      {&form6, "Label1", {0, 0, 153, 23}, "Введите своё имя", "Comfortaa", true},
      {&form6, "Edit1", {8, 32, 137, 25}, "", "Comfortaa", true},
      {&form6, "Button1", {40, 64, 73, 25}, "Запомнить", "Liberation Sans", true},
      {&form5, "Label1", {0, 8, 225, 19}, "Ваш результат хуже имеющихся", "Comfortaa", true},
      {&form5, "RadioGroup1", {16, 32, 193, 65}, "Что теперь делать?", "Liberation Sans", true},
      {&form5,
       "RadioButton1",
       {24, 48, 177, 17},
       "Посмотреть список чемпионов",
       "Liberation Sans",
       false},
      {&form5,
       "RadioButton2",
       {24, 72, 169, 17},
       "Даже смотреть не хочу !!!",
       "Liberation Sans",
       false},
      {&form5, "Button1", {80, 104, 65, 25}, "ОК", "Liberation Sans", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->windowTitle().toStdString() + " " + c.name);
    auto* control = c.window->findChild<QWidget*>(QString::fromLatin1(c.name));
    // An assertion, because the lines below dereference the control; a missing one ends the whole
    // test, not just this case.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), c.geometry);
    // QFontInfo tells the font that was really found, where QFont would only repeat the family
    // asked for. A family that is not installed therefore shows up here.
    const QFontInfo font(control->font());
    EXPECT_EQ(font.family(), QString::fromLatin1(c.family));
    EXPECT_EQ(font.bold(), c.bold);

    QString caption;
    int room = control->width();
    // The radio button has to be tried before QAbstractButton, its base class, or it would lose 6
    // pixels instead of 20. RadioButton2, 169 wide, leaves 149 for its text; Button1 of Form6, 73
    // wide, leaves 67. The grid and the edit field match no branch, so their caption stays empty,
    // as the cases expect.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      caption = label->text();
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
      caption = radio->text();
      room -= 20;  // the round box and its gap
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      caption = button->text();
      room -= 6;  // the button's bevel
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
      caption = frame->title();
      room -= 16;  // the frame's line on both sides of its title
    }
    EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    EXPECT_LE(QFontMetrics(control->font()).horizontalAdvance(caption), room);
  }
}

TEST_F(ResultWindows, ChampionsGridHasTenFixedPlacesUnderAHeading) {
  QTableWidget& grid = *form2.StringGrid1;
  // The window has to be shown before the viewport's size and the cells' positions below mean
  // anything.
  ActivateWindow(form2);
  EXPECT_EQ(grid.columnCount(), 3);
  EXPECT_EQ(grid.rowCount(), 10);
  EXPECT_EQ(grid.columnWidth(0), 47);
  EXPECT_EQ(grid.columnWidth(1), 266);
  EXPECT_EQ(grid.columnWidth(2), 64);
  EXPECT_EQ(grid.horizontalHeader()->height(), 24);
  // The style keeps this margin on both sides of a heading, hence twice.
  const int margins = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &grid);
  for (int column = 0; column < 3; ++column) {
    const QString heading = grid.horizontalHeaderItem(column)->text();
    EXPECT_LE(QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance(heading),
              grid.columnWidth(column) - margins)
        << heading.toStdString() << " is cut off";
  }
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(grid.rowHeight(row), 24) << row;
  }
  // All ten places are in sight with no scroll bar, and none of them can be edited.
  EXPECT_LE(grid.rowViewportPosition(9) + grid.rowHeight(9), grid.viewport()->height());
  // The last column starts at 47 + 266 = 313 and ends at 313 + 64 = 377, so the viewport must be
  // at least 377 wide. With the scroll bars switched off, anything beyond its edge would be out of
  // the player's reach.
  EXPECT_LE(grid.columnViewportPosition(2) + grid.columnWidth(2), grid.viewport()->width());
  EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(grid.showGrid());
  EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  // Item views take mouse events on their viewport, not on the widget itself. The cell is the name
  // of the first place: row 0 of the model, since the heading is not a row there.
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                     grid.visualRect(grid.model()->index(0, 1)).center());
  // The default delegate edits text in a QLineEdit placed inside the view, so finding none means
  // that no editor was opened.
  EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr) << "a cell editor opened";
}

TEST_F(ResultWindows, ChampionsWindowShowsTheTableAtEachActivation) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> rows;
  };
  // The index is the place, because EmptyGrid() puts the heading at 0.
  std::vector<std::string> two = EmptyGrid();
  two[1] = "1 | Вася | 01:57";
  two[2] = "2 | Petr | 03:10";
  const Case cases[] = {
      {"empty table: numbers and empty cells", "", EmptyGrid()},
      {"names decoded from windows-1251", kTwoChampions, two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading comes before activation, since the activation is what fills the grid. Closing the
    // window at the end of the round makes the next ActivateWindow a fresh activation.
    Load(c.file);
    ActivateWindow(form2);
    EXPECT_EQ(GridRows(form2), c.rows);
    form2.Button1Click();  // "Закрыть"
  }
}

// Another copy of the game changed the file since this one read it: the window opens with the
// file as it is now. A file that cannot be read then is reported, and the table shows as read.
TEST_F(ResultWindows, ChampionsWindowOpensWithTheFileAsItIsNow) {
  Load(kTwoChampions);
  // Written past the table, which still holds the two champions; only the opening of the window
  // can bring this in.
  WriteBytes(ChampionsFile(), "\xDF\xED\r\n00:42\r\n");
  ActivateWindow(form2);
  std::vector<std::string> one = EmptyGrid();
  // Built from the empty grid, so the test also requires Petr to be gone from place 2.
  one[1] = "1 | Ян | 00:42";
  EXPECT_EQ(GridRows(form2), one);
  form2.Button1Click();

  std::filesystem::remove(ChampionsFile());
  std::filesystem::create_directory(ChampionsFile());  // can be neither read nor created
  // The watcher has to exist before the window is shown, or the box could open with nobody to
  // answer it.
  MessageBoxWatcher box;
  form2.show();
  // The wait runs the event loop until the watcher has caught a box; its title is empty until
  // then. Without a box the remaining checks would mean nothing, hence the assertion.
  ASSERT_TRUE(QTest::qWaitFor([&box] { return !box.Title().empty(); }));
  // A failed read leaves the champions of the last good one in place instead of emptying the
  // table.
  EXPECT_EQ(GridRows(form2), one);
  EXPECT_EQ(box.Title(), "Ошибка");
  EXPECT_NE(box.Text().find("toppop.res"), std::string::npos) << box.Text();
  EXPECT_EQ(box.Parent(), &form2);
}

TEST_F(ResultWindows, ChampionRecordedWhileHiddenShowsAtNextActivation) {
  Load(kTwoChampions);
  ActivateWindow(form2);
  form2.Button1Click();  // "Закрыть"
  EXPECT_FALSE(form2.isVisible());
  EXPECT_TRUE(main.isVisible());

  // A record takes two inputs, the pending time and the name, and both must be set before
  // RecordChampion().
  table.PendingResult() = "02:05";
  table.SetNewChampionName("Оля");
  EXPECT_EQ(table.RecordChampion().outcome, kDone);
  std::vector<std::string> before = EmptyGrid();
  before[1] = "1 | Вася | 01:57";
  before[2] = "2 | Petr | 03:10";
  EXPECT_EQ(GridRows(form2), before) << "a hidden window is not refreshed";

  ActivateWindow(form2);
  std::vector<std::string> after = before;
  // 02:05 falls between 01:57 and 03:10, so the newcomer takes place 2 and Petr moves down to
  // place 3.
  after[2] = "2 | Оля | 02:05";
  after[3] = "3 | Petr | 03:10";
  EXPECT_EQ(GridRows(form2), after);

  // Open behind the main window, it catches up as soon as the player comes back to it.
  ActivateWindow(main);
  table.PendingResult() = "00:42";
  table.SetNewChampionName("Ян");
  EXPECT_EQ(table.RecordChampion().outcome, kDone);
  // The window is visible here but not active, and recording alone does not redraw it: the grid
  // follows activation, not changes of the table.
  EXPECT_EQ(GridRows(form2), after);
  ActivateWindow(form2);
  EXPECT_EQ(GridRows(form2)[1], "1 | Ян | 00:42");
}

TEST_F(ResultWindows, EachWindowOpensWithTheFocusOnItsFirstControl) {
  struct Case {
    QWidget* window;
    QWidget* focus;
  };
  const Case cases[] = {
      {&form3, form3.Button1},  // "Да, удалить!": Enter confirms
      {&form6, form6.Edit1},
      {&form5, form5.Button1},  // "ОК"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->windowTitle().toStdString());
    ActivateWindow(*c.window);
    EXPECT_EQ(QApplication::focusWidget(), c.focus);
    // Hidden so that the next window is activated with no other result window open.
    c.window->hide();
  }
}

TEST_F(ResultWindows, RememberIsEnabledExactlyWhileTheNameHoldsACharacter) {
  struct Case {
    const char* typed;
    int backspaces;
    bool enabled;
  };
  // "Вася" has four letters: three backspaces leave "В" and the button stays enabled, the fourth
  // empties the field and disables it. A lone blank counts as a character, so the name is not
  // trimmed before the check.
  const Case cases[] = {
      {"", 0, false},    {" ", 0, true},     {"Вася", 0, true},
      {"Вася", 3, true}, {"Вася", 4, false}, {"a", 1, false},
  };
  ActivateWindow(form6);
  // Checked before the loop touches the field, since clear() and typing would themselves update
  // the button.
  EXPECT_FALSE(form6.Button1->isEnabled()) << "disabled at start";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "' less " + std::to_string(c.backspaces));
    // Text left by the previous case would otherwise be added to this one.
    form6.Edit1->clear();
    TypeText(*form6.Edit1, QString::fromUtf8(c.typed));
    for (int i = 0; i < c.backspaces; ++i) {
      QTest::keyClick(form6.Edit1, Qt::Key_Backspace);
    }
    EXPECT_EQ(form6.Button1->isEnabled(), c.enabled);
  }
}

TEST_F(ResultWindows, RememberRecordsTheNameAndBringsTheMainWindowBack) {
  Load(kTwoChampions);
  table.PendingResult() = "02:05";
  // Enabled beforehand, so that finding it disabled later shows that remembering the name did it.
  mainLogic.SetButton17Enabled(true);
  main.hide();
  ActivateWindow(form6);
  // A pasted line break becomes a blank; a letter outside windows-1251 becomes "?".
  TypeText(*form6.Edit1, QString::fromUtf8("Оля"));
  // insert() puts the text in at the cursor as a paste would, behind the three typed letters. The
  // field then holds "Оля", a blank and the omega, which the file gets as the three letters, a
  // blank and "?".
  form6.Edit1->insert(QString::fromUtf8("\nΩ"));
  // A real click, which a disabled button would ignore; it therefore also proves that typing
  // enabled the button.
  QTest::mouseClick(form6.Button1, Qt::LeftButton);

  EXPECT_FALSE(form6.isVisible());
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(main.isEnabled());
  EXPECT_FALSE(mainLogic.button17Enabled);
  EXPECT_EQ(ReadBytes(ChampionsFile()),
            "\xC2\xE0\xF1\xFF\r\n01:57\r\n\xCE\xEB\xFF ?\r\n02:05\r\nPetr\r\n03:10\r\n");

  // The next time the field is empty, ready for typing, and "Запомнить" cannot be pressed.
  ActivateWindow(form6);
  EXPECT_EQ(form6.Edit1->text(), QString());
  EXPECT_EQ(QApplication::focusWidget(), form6.Edit1);
  EXPECT_FALSE(form6.Button1->isEnabled());
}

TEST_F(ResultWindows, TooSlowWindowGoesWhereThePlayerChoseAndOffersTheListAgain) {
  struct Case {
    const char* name;
    QRadioButton* choice;
    bool championsShown;
  };
  const Case cases[] = {
      {"Посмотреть список чемпионов", form5.RadioButton1, true},
      {"Даже смотреть не хочу !!!", form5.RadioButton2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActivateWindow(form5);
    QTest::mouseClick(c.choice, Qt::LeftButton);
    QTest::mouseClick(form5.Button1, Qt::LeftButton);
    EXPECT_FALSE(form5.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(form2.isVisible(), c.championsShown);
    // Whatever was chosen, the window goes back to offering the list. The second case is the
    // telling one, as it had moved the choice to RadioButton2.
    EXPECT_TRUE(form5.RadioButton1->isChecked());
    EXPECT_FALSE(form5.RadioButton2->isChecked());
    // Left open by the first case, the champions window would make the second one fail, which
    // expects it hidden.
    form2.hide();
  }
}

TEST_F(ResultWindows, ClearingEmptiesGridAndFileAtOnceAndKeepingChangesNothing) {
  std::vector<std::string> two = EmptyGrid();
  two[1] = "1 | Вася | 01:57";
  two[2] = "2 | Petr | 03:10";
  struct Case {
    const char* name;
    bool confirm;
    std::string file;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Enter on \"Да, удалить!\"", true, "", EmptyGrid()},
      {"\"Нет, не удалять!\"", false, kTwoChampions, two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded again for each case, because the confirmed clearing leaves the file empty.
    Load(kTwoChampions);
    ActivateWindow(form2);
    QTest::mouseClick(form2.Button2, Qt::LeftButton);  // "Очистить список"
    // Enter is sent to whatever has the focus, so the question must be the active window first;
    // its focus then rests on "Да, удалить!".
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form3));
    if (c.confirm) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      QTest::mouseClick(form3.Button2, Qt::LeftButton);
    }
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(GridRows(form2), c.rows);
    EXPECT_EQ(ReadBytes(ChampionsFile()), c.file);
    form2.hide();
  }
}

TEST_F(ResultWindows, AResultAnotherGamePushedOutWhileTheNameWasTypedIsToldNotRecorded) {
  Load(kTwoChampions);
  // Good enough for place 3 when the window opens, behind 01:57 and 03:10, but slower than all ten
  // times written below.
  table.PendingResult() = "05:00";
  main.hide();
  ActivateWindow(form6);
  // Another game saved ten faster times meanwhile.
  std::string ten;
  // Gives "P0" with 00:00 up to "P9" with 00:09. The seconds keep two digits only because i stays
  // below 10.
  for (int i = 0; i < 10; ++i) {
    ten += "P" + std::to_string(i) + "\r\n00:0" + std::to_string(i) + "\r\n";
  }
  WriteBytes(ChampionsFile(), ten);
  TypeText(*form6.Edit1, QString::fromUtf8("Оля"));
  // Set up before the click: the box opens and is answered within Button1Click(), so its title can
  // be read right afterwards without waiting.
  MessageBoxWatcher box;
  form6.Button1Click();
  EXPECT_EQ(box.Title(), "Чемпионы");
  EXPECT_EQ(box.Text(),
            "Пока вводилось имя, в таблицу чемпионов записали десять времён лучше этого.");
  // The name window is done with by then, so the message belongs to the main window, which is back
  // in sight.
  EXPECT_EQ(box.Parent(), &main);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(ReadBytes(ChampionsFile()), ten);
  // Names are counted from 1 here, like the places.
  EXPECT_EQ(table.ChampionNames()[1], "P0") << "the table shows what the file holds";
}

// A store that refuses every change, over a table of two champions.
std::unique_ptr<testing::FakeStore> Refusing() {
  auto store = std::make_unique<testing::FakeStore>();
  // Filled directly, since a store that refuses changes could not be given its champions through
  // an update.
  store->stored = ParseChampions(kTwoChampions);
  store->refuseUpdates = 1000;
  return store;
}

// Runs the same windows on a store whose changes fail. The table takes ownership of the store, so
// the fixture keeps a reference for looking into it afterwards; the chain of constructors exists
// to take that reference before the pointer is handed over.
class FailingFile : public ResultWindows {
 protected:
  FailingFile() : FailingFile(Refusing()) {}
  testing::FakeStore& Store() { return store_; }

 private:
  // The pointer is passed on by reference, and std::move by itself moves nothing. So `*store` is
  // valid whichever argument is evaluated first; taking the pointer by value in the next
  // constructor could empty it too early.
  explicit FailingFile(std::unique_ptr<testing::FakeStore>&& store)
      : FailingFile(*store, std::move(store)) {}
  // The base class is initialised before store_, and by then `store` has been given away. That is
  // why store_ is bound to `kept` and not to `*store`.
  FailingFile(testing::FakeStore& kept, std::unique_ptr<testing::FakeStore>&& store)
      : ResultWindows(std::move(store)), store_(kept) {}
  // Valid as long as the table in the base class, which outlives this member, keeps the store.
  testing::FakeStore& store_;
};

TEST_F(FailingFile, FailedRecordIsReportedOverTheMainWindowAndTheOldFileKept) {
  Load(kTwoChampions);
  table.PendingResult() = "02:05";
  main.hide();
  ActivateWindow(form6);
  TypeText(*form6.Edit1, QString::fromUtf8("Оля"));
  MessageBoxWatcher box;
  form6.Button1Click();
  EXPECT_EQ(box.Title(), "Ошибка");
  EXPECT_NE(box.Text().find("toppop.res"), std::string::npos) << box.Text();
  EXPECT_EQ(box.Parent(), &main);
  EXPECT_TRUE(main.isVisible()) << "the game goes on";
  EXPECT_FALSE(form6.isVisible());
  // Looks into the fake store and not the file on the disk, because the store is what the table
  // tried to change.
  EXPECT_EQ(Store().stored, ParseChampions(kTwoChampions));
}

TEST_F(FailingFile, FailedClearIsReportedAndTheQuestionStaysOpen) {
  Load(kTwoChampions);
  ActivateWindow(form2);
  // Opened directly instead of through the champions window's button, as the subject here is what
  // happens after the confirmation.
  ActivateWindow(form3);
  MessageBoxWatcher box;
  form3.Button1Click();
  EXPECT_EQ(box.Title(), "Ошибка");
  EXPECT_NE(box.Text().find("toppop.res"), std::string::npos) << box.Text();
  // A clearing that succeeds closes the question; after a failure it stays, so the confirmation
  // can be repeated without going back to the list.
  EXPECT_TRUE(form3.isVisible()) << "the player may try again or keep the list";
  EXPECT_EQ(Store().stored, ParseChampions(kTwoChampions));
}

}  // namespace
}  // namespace fifteen
