// What the six windows do on each of their events: which window opens, hides or comes forward,
// what their controls say, which message box tells what, what the help keys do and when the
// champions store's notices are told. The main window's rules are the game's (puzzle/game.h);
// this holds the rest, so that every front end only draws and passes clicks, keys and ticks on.
#pragma once

#include <string>
#include <string_view>

#include "champions/champions.h"
#include "flows/front_end.h"
#include "puzzle/game.h"

namespace fifteen {

// The help files of the "Помощь" menu, opened only, never read.
inline constexpr const char* kRulesHelpFile = "help_1.hlp";     // "Правила игры"
inline constexpr const char* kAuthorHelpFile = "help_2.hlp";    // "Об авторе"
inline constexpr const char* kProgramHelpFile = "help_3.hlp";   // "О программе"
inline constexpr const char* kWhatsNewHelpFile = "help_4.hlp";  // "Что нового?"

// The boxes' titles and the one message of the windows' own.
inline constexpr std::string_view kErrorTitle = "Ошибка";
inline constexpr std::string_view kChampionsTitle = "Чемпионы";
inline constexpr std::string_view kPushedOutText =
    "Пока вводилось имя, в таблицу чемпионов записали десять времён лучше этого.";

class Flows {
 public:
  // Works on `front`, `game` and `table`, which outlive it.
  Flows(FrontEnd& front, Game& game, Champions& table);

  // --- Form1, the main window ---
  // The window is created: the champions are loaded (the window does not wait for them); a
  // file error and the store's notice are told once the read has ended.
  void FormCreate();
  // A tick of Timer2. The tick that judges a solved game waits while a call on the champions
  // file is under way, and comes as soon as it has ended; what the store has to tell follows.
  void Timer2Timer();
  // "Чемпионы": an open champions window is left as it is, neither brought forward nor
  // refreshed.
  void N10Click();
  // The "Помощь" items: each makes its file the one the help key asks for, and opens it.
  void N6Click();
  void N5Click();
  void N9Click();
  void N11Click();
  // The help key on Button1: topic 1 of the file chosen last; before any was chosen, nothing.
  void Button1Help();
  // The help file chosen last from "Помощь"; empty before the first.
  const std::string& HelpFile() const { return helpFile_; }
  // Chooses a help file as an item does, without opening it.
  void ChooseHelpFile(std::string_view file) { helpFile_ = file; }
  // Chooses a help file as an item does, and opens its contents.
  void OpenHelpFile(std::string_view file);
  // "Выход" and the main window's close box: the clock stops and the game ends, nothing asked.
  // Results whose save failed are tried once more, once no call on the file is under way, and
  // named with the file when they are lost after all.
  void N3Click();
  // Another copy of the game changed the champions file (where the front end hears of it): the
  // table is read again, and an open champions window shows it.
  void StoreChanged();
  // The click on the hidden Button17 that a qualifying result performs: the main window gives
  // way to the name entry.
  void Button17Click();

  // --- Form2, the champions window ---
  // The window opens: the table is read from the file as it is now (another copy of the game
  // may have changed it), unless a call on the file is under way (it brings the table up to
  // date), and the grid shows it. A file that cannot be read is told once the window is open.
  void Form2Show();
  // Writes the heading and all ten places; places beyond the last champion show only their
  // number. Runs whenever the window becomes the active window.
  void Form2FormActivate();
  void Form2Button1Click();  // "Закрыть": back to the main window
  void Form2Button2Click();  // "Очистить список": asks in Form3, this window stays behind it

  // --- Form3, the clear confirmation ---
  // "Да, удалить!": empties the table and its file, closes, and the champions window shows the
  // empty table. A failing file is told and the question stays open.
  void Form3Button1Click();
  void Form3Button2Click();  // "Нет, не удалять!": only closes the question

  // --- Form4, the settings window ---
  void Form4RadioButton1Click();  // "Без учёта времени" turned checked: the list goes away
  // "Выбрать время игры" turned checked: the list appears with "1 минута" chosen.
  void Form4RadioButton2Click();
  // "OK" with the mode and the entry chosen (-1: none).
  void Form4Button1Click(bool timed, int selectedIndex);

  // --- Form5, the result too slow ---
  // "ОК": back to the main window, and on to the champions window if the player chose so; the
  // next time the window offers the champions list again.
  void Form5Button1Click(bool championsChosen);

  // --- Form6, the name entry ---
  // "Запомнить" can be pressed exactly while the field holds a character, a blank included.
  void Form6Edit1Change(std::string_view text);
  // "Запомнить" with the field's text (UTF-8): the name goes to the table, the window closes and
  // empties its field, the main window comes back, and only then is the pending result
  // recorded; a failing file is told over the main window, as is a result pushed out of the
  // table by another copy of the game meanwhile.
  void Form6Button1Click(std::string_view name);

  // What the table has to tell about its file although nothing failed, in an error box over
  // `over`; nothing when there is nothing new, or while a call on the file is under way (it is
  // told afterwards).
  void TellNotice(FormId over, bool afterOpening = false);

 private:
  // A call on the file that failed, told in an error box over `over`; nothing when it was done.
  void TellFailure(const ChampionsOutcome& outcome, FormId over, bool afterOpening = false);

  FrontEnd& front_;
  Game& game_;
  Champions& table_;
  std::string helpFile_;
  bool judgeWaiting_ = false;  // a tick that judges waits for the champions file
};

}  // namespace fifteen
