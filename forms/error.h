// The clear confirmation Form3: asks before the champions table is emptied.
#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace fifteen {

class Flows;

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  // Passes its events on to `flows`, which outlives it.
  explicit TForm3(Flows& flows);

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
  Flows& flows_;
};

}  // namespace fifteen
