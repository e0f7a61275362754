// The clear confirmation Form3: asks before the champions table is emptied.
#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace fifteen {

class Champions;
class TForm2;

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  // Clears `table` and refreshes `championsWindow` after it; both outlive the window.
  TForm3(Champions& table, TForm2& championsWindow);

  // "Да, удалить!": empties the table and its file, then the champions window shows the empty
  // table. A failing file is reported and the question stays open.
  void Button1Click();
  // "Нет, не удалять!": only closes the question.
  void Button2Click();

  QLabel* Label1;
  QLabel* Label2;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Champions& table_;
  TForm2& championsWindow_;
};

}  // namespace fifteen
