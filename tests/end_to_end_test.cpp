// Whole games through the real six windows, in a scratch working directory: a timed game is set
// up in the settings window, laid one move from solved, finished with a click and judged on the
// next tick; then the player answers the result window that opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "fixtures/board_text.h"
#include "fixtures/champions_files.h"
#include "fixtures/outcomes.h"
#include "fixtures/six_windows.h"
#include "fixtures/window_driving.h"

namespace fifteen {
namespace {

using testing::ActivateWindow;
using testing::BoardFromText;
using testing::GridRows;
using testing::ReadBytes;
using testing::TypeText;
using testing::WriteBytes;

// The blank is left of 15: a click on the bottom-right button solves the board.
constexpr char kOneMoveFromSolved[] = " 1  2  3  4 /  5  6  7  8 /  9 10 11 12 / 13 14  . 15";

// Ten champions, the tenth at 00:40.
std::string FullTable() {
  std::string file;
  for (int place = 1; place <= 10; ++place) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the chain of + in Release.
    file += "P";
    file += std::to_string(place);
    file += "\r\n00:";
    file += std::to_string(30 + place);
    file += "\r\n";
  }
  return file;
}

class EndToEnd : public testing::SixWindows {
 protected:
  // Starts the game in the scratch directory with this champions file, the windows created in
  // the program's order.
  void Start(const std::string& file) {
    CreateWindows(file);
    ActivateWindow(form1());
  }

  // "Время игры", "Выбрать время игры" with its first entry "1 минута", "OK".
  void ChooseOneMinute() {
    form1().N8->trigger();
    ASSERT_TRUE(form4().isVisible());
    QTest::mouseClick(form4().RadioButton2, Qt::LeftButton);
    ASSERT_EQ(form4().ComboBox1->currentIndex(), 0);
    QTest::mouseClick(form4().Button1, Qt::LeftButton);
    ASSERT_TRUE(form1().Timer2->isActive());
  }

  // Plays a timed game to a solved board in `seconds` seconds: the last of them is the tick that
  // judges it. The real timer's ticks are held back; the test plays each one itself.
  void FinishGameIn(int seconds) {
    const QSignalBlocker realTicks(form1().Timer2);
    form1().GameLogic().LayBoard(BoardFromText(kOneMoveFromSolved));
    for (int tick = 1; tick < seconds; ++tick) {
      form1().Timer2Timer();
    }
    QTest::mouseClick(form1().TileButton(16), Qt::LeftButton);
    ASSERT_EQ(form1().Label99->text(), QString::fromUtf8("Игра закончена !!!"));
    form1().Timer2Timer();
    EXPECT_FALSE(form1().Timer2->isActive()) << "the clock stops on the judging tick";
  }

  void TypeName(const char* name) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &form6(); }));
    ASSERT_EQ(QApplication::focusWidget(), form6().Edit1);
    TypeText(*form6().Edit1, QString::fromUtf8(name));
  }

  std::string File() const { return ReadBytes(ChampionsFile()); }
};

TEST_F(EndToEnd, FastGameEntersTheTableUnderTheNameTyped) {
  Start("Petr\r\n00:30\r\nAnna\r\n01:10\r\n");
  ChooseOneMinute();
  FinishGameIn(42);

  EXPECT_FALSE(form1().isVisible()) << "the main window makes way for the name entry";
  EXPECT_TRUE(form6().isVisible());
  EXPECT_TRUE(form1().Button17->isEnabled());
  EXPECT_FALSE(form1().Button17->isVisible());
  EXPECT_FALSE(form5().isVisible());

  TypeName("Вася Пупкин");
  QTest::mouseClick(form6().Button1, Qt::LeftButton);  // "Запомнить"

  EXPECT_FALSE(form6().isVisible());
  EXPECT_TRUE(form1().isVisible());
  EXPECT_TRUE(form1().isEnabled());
  EXPECT_FALSE(form1().Button17->isEnabled());
  EXPECT_EQ(File(),
            "Petr\r\n00:30\r\n\xC2\xE0\xF1\xFF \xCF\xF3\xEF\xEA\xE8\xED\r\n00:42\r\nAnna\r\n"
            "01:10\r\n");

  form1().N10->trigger();  // "Чемпионы"
  ActivateWindow(form2());
  const std::vector<std::string> rows = GridRows(form2());
  EXPECT_EQ(rows[1], "1 | Petr | 00:30");
  EXPECT_EQ(rows[2], "2 | Вася Пупкин | 00:42");
  EXPECT_EQ(rows[3], "3 | Anna | 01:10");
  EXPECT_EQ(rows[4], "4 |  | ");
}

TEST_F(EndToEnd, SlowGameAgainstAFullTableEndsInTheChampionsWindow) {
  Start(FullTable());
  ChooseOneMinute();
  FinishGameIn(40);  // equal to the tenth: not good enough

  EXPECT_TRUE(form1().isVisible()) << "the main window stays behind the result";
  EXPECT_TRUE(form5().isVisible());
  EXPECT_FALSE(form6().isVisible());
  EXPECT_FALSE(form1().Button17->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &form5(); }));
  EXPECT_EQ(QApplication::focusWidget(), form5().Button1);
  EXPECT_TRUE(form5().RadioButton1->isChecked());

  QTest::keyClick(form5().Button1, Qt::Key_Return);  // "ОК" on "Посмотреть список чемпионов"
  EXPECT_FALSE(form5().isVisible());
  EXPECT_TRUE(form1().isVisible());
  EXPECT_TRUE(form2().isVisible());
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &form2(); }));
  std::vector<std::string> rows = GridRows(form2());
  EXPECT_EQ(rows[1], "1 | P1 | 00:31");
  EXPECT_EQ(rows[10], "10 | P10 | 00:40");
  EXPECT_EQ(File(), FullTable());
}

// Another copy of the game changed the file since this one read it: the result is judged, and
// the champions window opens, by the file as it is now.
TEST_F(EndToEnd, AResultIsJudgedAndTheChampionsShownByTheFileAsItIsNow) {
  Start(FullTable());
  ChooseOneMinute();
  WriteBytes(ChampionsFile(), "");  // the other copy cleared the table
  FinishGameIn(45);
  EXPECT_TRUE(form6().isVisible()) << "a slower time than the old tenth enters the empty table";
  EXPECT_FALSE(form5().isVisible());
  TypeName("Оля");
  QTest::mouseClick(form6().Button1, Qt::LeftButton);
  EXPECT_EQ(File(), "\xCE\xEB\xFF\r\n00:45\r\n");

  WriteBytes(ChampionsFile(),
             "\xDF\xED\r\n00:20\r\n\xCE\xEB\xFF\r\n00:45\r\n");  // and recorded one
  form1().N10->trigger();                                        // "Чемпионы"
  ActivateWindow(form2());
  EXPECT_EQ(GridRows(form2())[1], "1 | Ян | 00:20");
  EXPECT_EQ(GridRows(form2())[2], "2 | Оля | 00:45");
}

TEST_F(EndToEnd, ClosingTheChampionsWindowBringsBackTheMainWindowWhileTheNameWaits) {
  Start("");
  ChooseOneMinute();
  form1().N10->trigger();  // "Чемпионы", open through the whole game
  ActivateWindow(form2());
  ActivateWindow(form1());
  FinishGameIn(7);
  ASSERT_TRUE(form6().isVisible());
  ASSERT_FALSE(form1().isVisible());
  ASSERT_TRUE(form2().isVisible());

  QTest::mouseClick(form2().Button1, Qt::LeftButton);  // "Закрыть"
  EXPECT_TRUE(form1().isVisible());
  EXPECT_FALSE(form2().isVisible());
  EXPECT_TRUE(form6().isVisible()) << "the name entry still waits";

  // A new game meanwhile does not touch the result that waits for its name.
  form1().N2->trigger();  // "Перемешать"
  ActivateWindow(form6());
  TypeText(*form6().Edit1, QString::fromUtf8("Оля"));
  QTest::mouseClick(form6().Button1, Qt::LeftButton);
  EXPECT_EQ(File(), "\xCE\xEB\xFF\r\n00:07\r\n");
  EXPECT_TRUE(form1().isVisible());
  EXPECT_FALSE(form6().isVisible());
}

TEST_F(EndToEnd, ChampionsWhileTheChampionsWindowIsOpenChangesNothing) {
  Start("Petr\r\n00:30\r\n");
  form1().N10->trigger();
  ActivateWindow(form2());
  ActivateWindow(form1());
  // The table changes behind the open window (as clearing from a file would on the next start).
  EXPECT_EQ(form1().ChampionTable().ClearChampions(), kDone);

  form1().N10->trigger();
  QTest::qWait(50);
  EXPECT_EQ(QApplication::activeWindow(), &form1()) << "the champions window came forward";
  EXPECT_EQ(GridRows(form2())[1], "1 | Petr | 00:30") << "the champions window was refreshed";
}

}  // namespace
}  // namespace fifteen
