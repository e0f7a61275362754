// The main window Form1: the sixteen tile buttons, the two counters, the red message line, the
// time-control group with its clock line and progress bar, the menu, the game timer and the
// hidden trigger button. It owns the game and the champions table, turns every click, menu
// command and tick into a call of the game, and shows what the game writes back.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "champions/champions.h"
#include "champions/storage.h"
#include "flows/flows.h"
#include "forms/qt_front_end.h"
#include "help/help_window.h"
#include "puzzle/game.h"
#include "puzzle/game_window.h"

class QCloseEvent;
class QAction;
class QEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTimer;

namespace fifteen {

// The client area below the menu bar: its width, and its height without and with the
// time-control group.
inline constexpr int kBoardWindowWidth = 313;
inline constexpr int kBoardWindowHeight = 264;
inline constexpr int kTimedBoardWindowHeight = 337;

// The help files of the "Помощь" menu (flows/flows.h) are opened only, never read. Where one is
// missing, the game's own page for its item is shown instead.

// The first of `dirs` that holds a file `name` (a bare file name), as a full path; an empty
// string when none does.
QString FindHelpFile(const QString& name, const QStringList& dirs);

// Opens a found help file with the desktop's handler; false when no handler took it.
using HelpOpener = std::function<bool(const QString& path)>;

class ChampionsThread;
class FormFinder;

class TForm1 : public QMainWindow, public GameWindow {
  Q_OBJECT

 public:
  // Opens and hides the other windows it finds in `forms`, which outlives it. The champions are
  // kept by `store`, run on a thread of its own (unless it is a ChampionsThread already); by
  // default the file toppop.res in the working directory.
  explicit TForm1(FormFinder& forms, std::unique_ptr<ChampionsStorage> store = nullptr,
                  QWidget* parent = nullptr);

  Game& GameLogic() { return game_; }
  Champions& ChampionTable() { return champions_; }
  // What the windows do on their events; the small windows pass theirs on to it.
  Flows& Flow() { return flows_; }

  // --- What the game writes ---
  void ShowTileButton(int number, std::string_view caption, bool visible) override;
  void SetLabelText(LabelId label, std::string_view text) override;
  void SetTimeControlVisible(bool visible) override;
  void ProgressBarChanged(const ProgressBar& bar) override;
  void TimerChanged(const Timer& timer) override;
  void SetButton17Enabled(bool enabled) override;
  void ClickButton17() override;
  // Opens a hidden window in front, active; leaves an open one as it is. A window that does not
  // exist is not shown.
  void SetFormVisible(FormId form, bool visible) override;

  // Opens help file `file` (help_1.hlp to help_4.hlp). A help file has no viewer here: the
  // file is opened with the desktop's handler if it is found in the working directory or the
  // program's directory; otherwise the game's own page for its item is shown in the help
  // window. A file cannot be asked for a topic: the file itself is the nearest thing.
  void OpenHelp(std::string_view file, int topic);

  // --- Handlers ---
  // The window is being created: the board is locked (the game starts so) and the champions
  // begin to load. The window does not wait for them: they are taken in once the file could be
  // read (it may be locked by another program for seconds), and a file error is shown then.
  // Until then the board is playable, and whatever needs the table reads the file itself.
  void FormCreate();
  void N2Click();   // "Перемешать"
  void N10Click();  // "Чемпионы"
  void N3Click();   // "Выход": the clock stops and the application ends, no question asked
  // The session ends the game (SIGTERM, SIGHUP, SIGINT: forms/session_end.h): as "Выход" does,
  // and a result lost after all is named on the standard error as well as in the box, since the
  // display may be going with the session. Another one while that box is open ends the game at
  // once.
  void EndOnSignal();
  // The display is gone and the process is ending under the windows (the X server's end):
  // results not yet saved are tried once more without any window, and those still lost (or a
  // loss the box had no time to tell) are named on the standard error. Nothing when the game
  // has ended already.
  void EndWithoutDisplay();
  void N8Click();   // "Время игры"
  void N6Click();   // "Правила игры"
  void N5Click();   // "Об авторе"
  void N9Click();   // "О программе"
  void N11Click();  // "Что нового?"
  // The champion's name is asked for in Form6; the main window is hidden meanwhile.
  void Button17Click();
  // A tick of the clock. The tick that judges a solved game waits while a call on the
  // champions file is under way, and comes as soon as it has ended.
  void Timer2Timer();

  // --- Help ---
  // The help file the help keys refer to: set by each "Помощь" item, empty before the first.
  QString HelpFile() const { return QString::fromStdString(flows_.HelpFile()); }
  void SetHelpFile(const QString& name) { flows_.ChooseHelpFile(name.toStdString()); }
  // Asks for the contents page of the help file chosen last; nothing before the first.
  void HelpContents();
  // Replaces the desktop's handler (tests).
  void SetHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }
  // The game's own help pages, in one window of its own beside this one; null until the first.
  HelpWindow* Help() const { return helpWindow_.get(); }
  // The message about a help file that no handler could open; null until the first one.
  QMessageBox* HelpMessage() const { return helpMessage_; }

  // Tile button `number`, 1 to 16.
  QPushButton* TileButton(int number) const;

  // The controls, by their design names.
  QLabel* Label99;
  QFrame* Bevel2;
  QFrame* Bevel1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button7;
  QPushButton* Button8;
  QPushButton* Button9;
  QPushButton* Button10;
  QPushButton* Button11;
  QPushButton* Button12;
  QPushButton* Button13;
  QPushButton* Button14;
  QPushButton* Button15;
  QPushButton* Button16;
  QPushButton* Button17;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QGroupBox* GroupBox1;
  QLabel* Label5;
  QProgressBar* ProgressBar1;
  QMenuBar* MainMenu1;
  QMenu* N1;  // "Игра"
  QAction* N2;
  QAction* N10;
  QAction* N3;
  QMenu* N7;  // "Настройки"
  QAction* N8;
  QMenu* N4;  // "Помощь"
  QAction* N6;
  QAction* N5;
  QAction* N9;
  QAction* N11;
  QTimer* Timer2;

 protected:
  // FormClose: the close box ends the application as "Выход" does.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenu();
  QWidget* Control(ControlId control);
  void ShowHelpMessage(const QString& text);
  void ShowHelpPage(HelpPage page);

  FormFinder& forms_;
  std::array<QPushButton*, kCells> tiles_{};
  QWidget* clientArea_ = nullptr;
  ChampionsThread* fileThread_ = nullptr;  // the store of champions_, before it
  Champions champions_;
  bool signalled_ = false;  // the session ends the game: its end is under way
  Game game_;
  QtFrontEnd front_;
  Flows flows_;
  HelpOpener helpOpener_;
  QMessageBox* helpMessage_ = nullptr;
  std::unique_ptr<HelpWindow> helpWindow_;
};

}  // namespace fifteen
