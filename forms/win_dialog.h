// The name entry Form6: a result good enough for the table asks for the champion's name.
#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fifteen {

class Flows;

class TForm6 : public QWidget {
  Q_OBJECT

 public:
  // Passes its events on to `flows`, which outlives it.
  explicit TForm6(Flows& flows);

  // "Запомнить" can be pressed exactly while the field holds a character, a blank included.
  void Edit1Change();
  // "Запомнить": hands the name to the table, closes, brings the main window back, and only then
  // records the pending result (a failing file is reported over the main window).
  void Button1Click();

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Flows& flows_;
};

}  // namespace fifteen
