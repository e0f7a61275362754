// The settings window Form4: untimed play or a time limit of 1 to 15 minutes. "OK" is the only
// way out of it; it switches the main window into the chosen mode and starts a new game.
#pragma once

#include <QWidget>

class QCloseEvent;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace fifteen {

class Flows;

// The client area of the settings window.
inline constexpr int kSetUpWindowWidth = 168;
inline constexpr int kSetUpWindowHeight = 150;

class TForm4 : public QWidget {
  Q_OBJECT

 public:
  // Passes its events on to `flows`, which outlives it.
  explicit TForm4(Flows& flows);

  // The radio handlers run only when their button becomes checked, not on a click on the
  // button that already is.
  void RadioButton1Click();  // "Без учёта времени": the list goes away
  // "Выбрать время игры": the list appears with "1 минута" chosen, whatever was chosen before.
  void RadioButton2Click();
  // "OK": the game takes the mode (and the chosen limit), this window closes, and a new game
  // starts.
  void Button1Click();

  // The entry the list reports as chosen, 0 to 14; -1 when the player typed a text that is not
  // one of the entries (the limit is then 0 seconds).
  int SelectedIndex() const;

  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QComboBox* ComboBox1;
  QPushButton* Button1;

 protected:
  // The window has no close box: only "OK" leaves it.
  void closeEvent(QCloseEvent* event) override;

 private:
  Flows& flows_;
};

}  // namespace fifteen
