// The too-slow result: the main window stays visible behind it.
#include "forms/lose_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "flows/flows.h"
#include "forms/frame_caption.h"
#include "forms/plain_window.h"

namespace fifteen {

TForm5::TForm5(Flows& flows)
    : Label1(new QLabel(QStringLiteral("Ваш результат хуже имеющихся"), this)),
      RadioGroup1(new QGroupBox(QStringLiteral("Что теперь делать?"), this)),
      // The two choices belong to the window, not to the frame drawn around them.
      RadioButton1(new QRadioButton(QStringLiteral("Посмотреть список чемпионов"), this)),
      RadioButton2(new QRadioButton(QStringLiteral("Даже смотреть не хочу !!!"), this)),
      Button1(new QPushButton(QStringLiteral("ОК"), this)),
      flows_(flows) {
  setObjectName(QStringLiteral("Form5"));
  SetUpPlainWindow(*this, QStringLiteral("Это конец"), 225, 135);
  setFont(PixelFont("MS Sans Serif", 11));

  Place(Label1, "Label1", 0, 8, 225, 19);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setFont(PixelFont("Comic Sans MS", 13, true));
  SetTextColor(*Label1, Qt::blue);
  CondenseToFit(*Label1);

  Place(RadioGroup1, "RadioGroup1", 16, 32, 193, 65);
  RadioGroup1->setFont(PixelFont("MS Sans Serif", 11, true));
  // The frame begins above the first choice.
  PutCaptionInFrameLine(*RadioGroup1, 6);

  Place(RadioButton1, "RadioButton1", 24, 48, 177, 17);
  RadioButton1->setChecked(true);
  RadioButton1->raise();
  Place(RadioButton2, "RadioButton2", 24, 72, 169, 17);
  RadioButton2->raise();

  Place(Button1, "Button1", 80, 104, 65, 25);
  Button1->setFont(PixelFont("MS Sans Serif", 11, true));
  Button1->setAutoDefault(true);

  setTabOrder(Button1, RadioGroup1);
  setTabOrder(RadioGroup1, RadioButton1);
  setTabOrder(RadioButton1, RadioButton2);
  Button1->setFocus();

  connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);

  CenterOnScreen(*this);
}

void TForm5::Button1Click() {
  flows_.Form5Button1Click(RadioButton1->isChecked());
}

void TForm5::closeEvent(QCloseEvent* event) {
  // "ОК" is the only way on from this window.
  RefuseDesktopClose(*event);
}

}  // namespace fifteen
