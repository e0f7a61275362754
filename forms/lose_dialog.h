// The result window Form5: the finished game was too slow for the champions table.
#pragma once

#include <QWidget>

class QCloseEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace fifteen {

class Flows;

class TForm5 : public QWidget {
  Q_OBJECT

 public:
  // Passes its events on to `flows`, which outlives it.
  explicit TForm5(Flows& flows);

  // "ОК": back to the main window, and on to the champions window if the player chose so; the
  // next time the window offers the champions list again.
  void Button1Click();

  QLabel* Label1;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Flows& flows_;
};

}  // namespace fifteen
