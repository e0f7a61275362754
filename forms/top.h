// The champions window Form2: the ten best times with their names, and the way to clear them.
#pragma once

#include <QWidget>

class QCloseEvent;
class QEvent;
class QPushButton;
class QTableWidget;

namespace fifteen {

class Champions;
class FormFinder;

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // Shows `table`; opens and hides the windows it finds in `forms`. Both outlive the window.
  TForm2(Champions& table, FormFinder& forms);

  // Writes the heading and all ten places into the grid; places beyond the last champion show
  // only their number. Runs whenever the window becomes the active window.
  void FormActivate();
  // The window opens: the table is read from the file as it is now (another copy of the game
  // may have changed it), so that the grid shows it. A file that cannot be read is reported
  // once the window is open, and the grid shows the table as last read.
  void ReadChampions();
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
  Champions& table_;
  FormFinder& forms_;
};

}  // namespace fifteen
