// The settings window: its controls at their places and the "OK" that hands the choice to the
// game.
#include "forms/set_up.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "flows/flows.h"
#include "forms/frame_caption.h"
#include "forms/plain_window.h"
#include "forms/window_icons.h"

namespace fifteen {

namespace {

#include "forms/icons/set_up.xpm"

}  // namespace

TForm4::TForm4(Flows& flows) : flows_(flows) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Настройки игры"));
  // A fixed single border with no title-bar buttons at all.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowIcon(PixelArtIcon(kSetUpIcon));
  setFont(PixelFont("MS Sans Serif", 11, false));
  setFixedSize(kSetUpWindowWidth, kSetUpWindowHeight);

  // Only a captioned frame: the radio buttons belong to the window, which makes them one group.
  RadioGroup1 = new QGroupBox(QStringLiteral("Настройки времени"), this);
  Place(RadioGroup1, "RadioGroup1", 8, 8, 153, 105);
  RadioGroup1->setFont(PixelFont("MS Sans Serif", 11, true));
  PutCaptionInFrameLine(*RadioGroup1, 6);

  RadioButton1 = new QRadioButton(QStringLiteral("Без учёта времени"), this);
  Place(RadioButton1, "RadioButton1", 16, 32, 129, 17);
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("Выбрать время игры"), this);
  Place(RadioButton2, "RadioButton2", 16, 56, 137, 17);
  // toggled(true), unlike clicked, comes only when a button turns checked.
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) {
      RadioButton1Click();
    }
  });
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) {
      RadioButton2Click();
    }
  });

  ComboBox1 = new QComboBox(this);
  Place(ComboBox1, "ComboBox1", 40, 80, 81, 21);
  ComboBox1->setEditable(true);
  // A typed text is never added to the list; it stands for no entry at all.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setMaxVisibleItems(8);
  ComboBox1->addItems({
      QStringLiteral("1 минута"),
      QStringLiteral("2 минуты"),
      QStringLiteral("3 минуты"),
      QStringLiteral("4 минуты"),
      QStringLiteral("5 минут"),
      QStringLiteral("6 минут"),
      QStringLiteral("7 минут"),
      QStringLiteral("8 минут"),
      QStringLiteral("9 минут"),
      QStringLiteral("10 минут"),
      QStringLiteral("11 минут"),
      QStringLiteral("12 минут"),
      QStringLiteral("13 минут"),
      QStringLiteral("14 минут"),
      QStringLiteral("15 минут"),
  });
  ComboBox1->setEditText(QStringLiteral("1 минута"));
  // The list has no caption of its own. A screen reader here names a list by its entry and
  // reads this after it.
  ComboBox1->setAccessibleDescription(QStringLiteral("Время игры"));
  ComboBox1->hide();

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Place(Button1, "Button1", 56, 120, 49, 25);
  Button1->setFont(PixelFont("MS Sans Serif", 11, true));
  Button1->setAutoDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);

  // From the checked radio button to "OK", then to the list.
  setTabOrder(RadioButton1, RadioButton2);
  setTabOrder(RadioButton2, Button1);
  setTabOrder(Button1, ComboBox1);

  CenterOnScreen(*this);
}

void TForm4::RadioButton1Click() {
  flows_.Form4RadioButton1Click();
}

void TForm4::RadioButton2Click() {
  flows_.Form4RadioButton2Click();
}

void TForm4::Button1Click() {
  flows_.Form4Button1Click(RadioButton2->isChecked(), SelectedIndex());
}

int TForm4::SelectedIndex() const {
  // An editable list keeps its last chosen entry while the player types over it; what counts
  // is the text in the field. A text that is one of the entries (the list completes what is
  // typed) chooses that entry, any other text none.
  const QString text = ComboBox1->currentText();
  const int index = ComboBox1->currentIndex();
  if (index >= 0 && ComboBox1->itemText(index) == text) {
    return index;
  }
  return ComboBox1->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TForm4::closeEvent(QCloseEvent* event) {
  // Not even the desktop's own close command (the window has no close box) takes the player out
  // of the settings: the board stays locked until "OK", which hides the window.
  event->ignore();
}

}  // namespace fifteen
