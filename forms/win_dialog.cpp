// The name entry: the main window stays hidden until the name is confirmed.
#include "forms/win_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "champions/format.h"
#include "flows/flows.h"
#include "forms/plain_window.h"

namespace fifteen {

TForm6::TForm6(Flows& flows)
    : Label1(new QLabel(QStringLiteral("Введите своё имя"), this)),
      Edit1(new QLineEdit(this)),
      Button1(new QPushButton(QStringLiteral("Запомнить"), this)),
      flows_(flows) {
  setObjectName(QStringLiteral("Form6"));
  SetUpPlainWindow(*this, QStringLiteral("   Поздравляем !"), 154, 96);
  setFont(PixelFont("MS Sans Serif", 11));

  Place(Label1, "Label1", 0, 0, 153, 23);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setFont(PixelFont("Comic Sans MS", 16, true));
  SetTextColor(*Label1, Qt::blue);
  CondenseToFit(*Label1);
  // The request names the field for a screen reader.
  Label1->setBuddy(Edit1);

  Place(Edit1, "Edit1", 8, 32, 137, 25);
  Edit1->setFont(PixelFont("Comic Sans MS", 13, true));
  // As long as the table keeps a name: what the field shows is what is saved (a character of
  // the field is at most one byte of the file).
  Edit1->setMaxLength(static_cast<int>(kMaxChampionLineBytes));

  Place(Button1, "Button1", 40, 64, 73, 25);
  Button1->setFont(PixelFont("MS Sans Serif", 11, true));
  Button1->setAutoDefault(true);
  Button1->setEnabled(false);

  setTabOrder(Edit1, Button1);
  Edit1->setFocus();

  connect(Edit1, &QLineEdit::textChanged, this, &TForm6::Edit1Change);
  connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);

  CenterOnScreen(*this);
}

void TForm6::Edit1Change() {
  flows_.Form6Edit1Change(Edit1->text().toStdString());
}

void TForm6::Button1Click() {
  flows_.Form6Button1Click(Edit1->text().toStdString());
}

void TForm6::closeEvent(QCloseEvent* event) {
  // Closing from the desktop would leave the game with no visible window.
  RefuseDesktopClose(*event);
}

}  // namespace fifteen
