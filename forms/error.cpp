// The clear confirmation: "Да, удалить!" has the focus, so Enter confirms.
#include "forms/error.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "flows/flows.h"
#include "forms/plain_window.h"

namespace fifteen {

namespace {

// Builds one line of the question. The label is a child of `parent`, which deletes it, so the
// caller only keeps the pointer. At 8 + 329 = 337 the label ends exactly at the window's right
// edge.
QLabel* RedQuestionLine(QWidget* parent, const char* name, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  Place(label, name, 8, top, 329, 23);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setFont(PixelFont("Comic Sans MS", 16, true));
  SetTextColor(*label, Qt::red);
  CondenseToFit(*label);
  return label;
}

}  // namespace

// The window owns its labels and buttons as Qt children, but holds `flows` only by reference, so
// that must outlive it.
TForm3::TForm3(Flows& flows)
    : Label1(RedQuestionLine(this, "Label1", QStringLiteral("Вы уверены,"), 0)),
      Label2(RedQuestionLine(this, "Label2", QStringLiteral("что список чемпионов нужно очистить?"),
                             24)),
      Button1(new QPushButton(QStringLiteral("Да, удалить!"), this)),
      Button2(new QPushButton(QStringLiteral("Нет, не удалять!"), this)),
      flows_(flows) {
  setObjectName(QStringLiteral("Form3"));
  SetUpPlainWindow(*this, QStringLiteral("Удаление списка чемпионов"), 337, 91);
  // The buttons inherit this font; the labels keep the larger one already set on them.
  setFont(PixelFont("MS Sans Serif", 13, true));

  Place(Button1, "Button1", 32, 56, 121, 25);
  Button1->setAutoDefault(true);
  Place(Button2, "Button2", 176, 56, 137, 25);
  Button2->setAutoDefault(true);
  setTabOrder(Button1, Button2);
  // Qt remembers focus given before the window is shown and applies it on activation.
  Button1->setFocus();

  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);

  move(273, 190);
}

// Nothing is hidden here: Flows closes the window once the table is emptied, and leaves it open
// when the file fails.
void TForm3::Button1Click() {
  flows_.Form3Button1Click();
}

void TForm3::Button2Click() {
  flows_.Form3Button2Click();
}

// Qt sends this event for the close box and for close() called from code alike.
void TForm3::closeEvent(QCloseEvent* event) {
  // The question is answered only by its two buttons.
  RefuseDesktopClose(*event);
}

}  // namespace fifteen
