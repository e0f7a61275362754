// The champions window Form2: the ten best times with their names, and the way to clear them.
#pragma once

#include <QWidget>

class QCloseEvent;
class QEvent;
class QPushButton;
class QTableWidget;

namespace fifteen {

class Flows;

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // Passes its events on to `flows`, which outlives it and writes the grid.
  explicit TForm2(Flows& flows);

  // Writes the heading and all ten places into the grid; places beyond the last champion show
  // only their number. Runs whenever the window becomes the active window.
  void FormActivate();
  // "Закрыть": back to the main window.
  void Button1Click();
  // "Очистить список": asks in Form3; this window stays open behind it.
  void Button2Click();

  QTableWidget* StringGrid1;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Flows& flows_;
};

}  // namespace fifteen
