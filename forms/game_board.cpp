// The main window: its controls at their places, the menu, and the wiring of every event to the
// game.
#include "forms/game_board.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "champions/store.h"
#include "clock/time_of_day.h"
#include "forms/champions_thread.h"
#include "forms/forms.h"
#include "forms/frame_caption.h"
#include "forms/plain_window.h"
#include "forms/window_icons.h"

namespace fifteen {

namespace {

#include "forms/icons/game_board.xpm"

// The tile buttons stand on a pitch of 48 pixels from (64, 24).
constexpr int kTileLeft = 64;
constexpr int kTileTop = 24;
constexpr int kTilePitch = 48;
constexpr int kTileSize = 41;

// The desktop's menu font, set explicitly so that the bold face of the window does not reach
// into the menus.
QFont MenuFont() {
  QFont font = QGuiApplication::font();
  font.setFamily(font.family());
  font.setWeight(QFont::Normal);
  if (font.pixelSize() > 0) {
    font.setPixelSize(font.pixelSize());
  } else {
    font.setPointSizeF(font.pointSizeF());
  }
  return font;
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool OpenWithDesktop(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The store on its thread, kept in `thread` too.
std::unique_ptr<ChampionsThread> OnItsThread(std::unique_ptr<ChampionsStorage> store,
                                             ChampionsThread*& thread) {
  if (store == nullptr) {
    store = std::make_unique<ChampionsStore>(std::filesystem::path("toppop.res"));
  }
  // A store on its thread already (a test's, with a patience of its own) is taken as it is.
  std::unique_ptr<ChampionsThread> onThread(dynamic_cast<ChampionsThread*>(store.get()));
  if (onThread != nullptr) {
    static_cast<void>(store.release());
  } else {
    onThread = std::make_unique<ChampionsThread>(std::move(store));
  }
  thread = onThread.get();
  return onThread;
}

// A message for a player whose display may be gone: on the standard error, whole, at once.
void TellOnStandardError(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

QString FindHelpFile(const QString& name, const QStringList& dirs) {
  for (const QString& dir : dirs) {
    const QFileInfo file(QDir(dir), name);
    if (file.isFile()) {
      return file.absoluteFilePath();
    }
  }
  return {};
}

TForm1::TForm1(FormFinder& forms, std::unique_ptr<ChampionsStorage> store, QWidget* parent)
    : QMainWindow(parent),
      forms_(forms),
      champions_(OnItsThread(std::move(store), fileThread_)),
      game_(*this, champions_, MillisecondsSinceMidnightUtc),
      front_(*this, this, forms, champions_, fileThread_),
      flows_(front_, game_, champions_),
      helpOpener_(OpenWithDesktop) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Игра  << Пятнадцать >>"));
  // A fixed single border: the system menu and the close box, no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowIcon(PixelArtIcon(kGameBoardIcon));
  // What a screen reader says for the window: the title's "<<" and ">>" would be spelt out.
  setAccessibleName(QStringLiteral("Игра «Пятнадцать»"));
  setFont(PixelFont("System", 13, true));

  CreateMenu();
  CreateControls();
  // The window takes the size of the menu bar and the client area, and follows the client area
  // when the time-control group comes and goes.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  CenterOnScreen(*this);
  front_.SetHelp([this](std::string_view file, int topic) { OpenHelp(file, topic); });
  FormCreate();
}

void TForm1::CreateMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // The menu stays in the window (no global menu bar), so the client area sits where it should.
  MainMenu1->setNativeMenuBar(false);
  MainMenu1->setFont(MenuFont());
  setMenuBar(MainMenu1);

  const auto item = [this](QMenu* menu, const char* name, const QString& text,
                           void (TForm1::*handler)()) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  const auto menu = [this](const char* name, const QString& title) {
    QMenu* m = MainMenu1->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    // An open menu is announced by its title.
    m->setWindowTitle(title);
    m->setFont(MenuFont());
    return m;
  };

  N1 = menu("N1", QStringLiteral("Игра"));
  N2 = item(N1, "N2", QStringLiteral("Перемешать"), &TForm1::N2Click);
  N10 = item(N1, "N10", QStringLiteral("Чемпионы"), &TForm1::N10Click);
  N3 = item(N1, "N3", QStringLiteral("Выход"), &TForm1::N3Click);
  N7 = menu("N7", QStringLiteral("Настройки"));
  N8 = item(N7, "N8", QStringLiteral("Время игры"), &TForm1::N8Click);
  N4 = menu("N4", QStringLiteral("Помощь"));
  N6 = item(N4, "N6", QStringLiteral("Правила игры"), &TForm1::N6Click);
  N5 = item(N4, "N5", QStringLiteral("Об авторе"), &TForm1::N5Click);
  N9 = item(N4, "N9", QStringLiteral("О программе"), &TForm1::N9Click);
  N11 = item(N4, "N11", QStringLiteral("Что нового?"), &TForm1::N11Click);
}

void TForm1::CreateControls() {
  // Every control has a fixed place on a client area of fixed size, as the game was drawn.
  clientArea_ = new QWidget(this);
  clientArea_->setObjectName(QStringLiteral("ClientArea"));
  clientArea_->setFixedSize(kBoardWindowWidth, kBoardWindowHeight);
  clientArea_->setCursor(Qt::PointingHandCursor);
  QPalette face = clientArea_->palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  clientArea_->setPalette(face);
  clientArea_->setAutoFillBackground(true);
  setCentralWidget(clientArea_);

  // The message line, the clock line and the counters keep no accessible name of their own: a
  // screen reader reads their text, and Qt tells it of every new one.
  Label99 = new QLabel(clientArea_);
  Place(Label99, "Label99", 0, 0, 297, 17);
  Label99->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label99->setFont(PixelFont("Times New Roman Cyr", 16, true));
  SetTextColor(*Label99, Qt::red);

  Bevel2 = new QFrame(clientArea_);
  Place(Bevel2, "Bevel2", 0, 0, 313, 1);
  Bevel2->setFrameShape(QFrame::HLine);
  Bevel2->setFrameShadow(QFrame::Sunken);

  Bevel1 = new QFrame(clientArea_);
  Place(Bevel1, "Bevel1", 56, 16, 201, 201);
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Sunken);

  QPushButton** const named[kCells] = {
      &Button1, &Button2,  &Button3,  &Button4,  &Button5,  &Button6,  &Button7,  &Button8,
      &Button9, &Button10, &Button11, &Button12, &Button13, &Button14, &Button15, &Button16};
  for (int n = 1; n <= kCells; ++n) {
    const QString caption = QString::number(n);
    auto* button = new QPushButton(caption, clientArea_);
    const int row = (n - 1) / kSide;
    const int column = (n - 1) % kSide;
    Place(button, "", kTileLeft + column * kTilePitch, kTileTop + row * kTilePitch, kTileSize,
          kTileSize);
    button->setObjectName(QStringLiteral("Button") + caption);
    button->setCursor(Qt::PointingHandCursor);
    // A screen reader names the tile by its caption and tells where on the board it stands.
    button->setAccessibleDescription(
        QStringLiteral("ряд %1, столбец %2").arg(row + 1).arg(column + 1));
    // Enter, as well as the space bar, presses the tile that has the focus.
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, n] { game_.ButtonClick(n); });
    *named[n - 1] = button;
    tiles_[static_cast<std::size_t>(n - 1)] = button;
  }
  Button16->hide();
  // F1 on Button1 asks for its help topic.
  Button1->installEventFilter(this);

  Button17 = new QPushButton(QStringLiteral("Button17"), clientArea_);
  Place(Button17, "Button17", 280, 24, 17, 17);
  Button17->setEnabled(false);
  Button17->hide();
  connect(Button17, &QPushButton::clicked, this, &TForm1::Button17Click);

  const auto counter = [this](const char* name, int left, int top) {
    auto* label = new QLabel(clientArea_);
    Place(label, name, left, top, 0, 0);
    label->adjustSize();
    return label;
  };
  Label1 = counter("Label1", 16, 224);
  Label2 = counter("Label2", 280, 224);
  Label3 = counter("Label3", 16, 248);
  Label4 = counter("Label4", 280, 248);
  // Each caption labels its counter, so that a screen reader reads the count with it.
  Label1->setBuddy(Label2);
  Label3->setBuddy(Label4);

  GroupBox1 = new QGroupBox(QStringLiteral("Контроль времени"), clientArea_);
  Place(GroupBox1, "GroupBox1", 8, 272, 297, 65);
  // The caption sits in the frame's top line, so that the bar below it lies inside the frame.
  // A style sheet no longer hands the window's font down: the group and its clock line name it.
  GroupBox1->setFont(PixelFont("System", 13, true));
  PutCaptionInFrameLine(*GroupBox1, 7);
  GroupBox1->hide();

  Label5 = new QLabel(GroupBox1);
  Place(Label5, "Label5", 8, 40, 281, 16);
  Label5->setFont(PixelFont("System", 13, true));
  Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  SetTextColor(*Label5, Qt::blue);
  // The clock line and the bar change every tick. Each fills its own background, the window's
  // face that lies behind it anyway, so that a tick repaints them alone and not the group and
  // the window under them.
  Label5->setAutoFillBackground(true);

  // The bar lies on the window over the group, not inside it.
  ProgressBar1 = new QProgressBar(clientArea_);
  Place(ProgressBar1, "ProgressBar1", 16, 288, 281, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setAccessibleName(QStringLiteral("Прошедшее время"));
  ProgressBar1->setEnabled(false);
  ProgressBar1->setAutoFillBackground(true);
  ProgressBar1->hide();
  ProgressBar1->raise();

  for (int n = 1; n < kCells; ++n) {
    setTabOrder(TileButton(n), TileButton(n + 1));
  }
  // Qt leaves a control that takes no focus out of setTabOrder; the bar and the group keep their
  // places in the order all the same, and still take no focus.
  ProgressBar1->setFocusPolicy(Qt::TabFocus);
  GroupBox1->setFocusPolicy(Qt::TabFocus);
  setTabOrder(Button16, ProgressBar1);
  setTabOrder(ProgressBar1, GroupBox1);
  setTabOrder(GroupBox1, Button17);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);
  GroupBox1->setFocusPolicy(Qt::NoFocus);
  Button1->setFocus();

  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  // A coarse timer drifts by hundreds of milliseconds over a few ticks; the clock counts on
  // each tick being one period.
  Timer2->setTimerType(Qt::PreciseTimer);
  connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
}

QPushButton* TForm1::TileButton(int number) const {
  return tiles_.at(static_cast<std::size_t>(number - 1));
}

void TForm1::FormCreate() {
  flows_.FormCreate();
}

// --- What the game writes ---

void TForm1::ShowTileButton(int number, std::string_view caption, bool visible) {
  QPushButton* button = TileButton(number);
  button->setText(FromUtf8(caption));
  button->setVisible(visible);
}

void TForm1::SetLabelText(LabelId label, std::string_view text) {
  const QString value = FromUtf8(text);
  switch (label) {
    case LabelId::Label1:
    case LabelId::Label2:
    case LabelId::Label3:
    case LabelId::Label4: {
      // The counters size themselves to their text, growing to the right.
      QLabel* counter = label == LabelId::Label1   ? Label1
                        : label == LabelId::Label2 ? Label2
                        : label == LabelId::Label3 ? Label3
                                                   : Label4;
      counter->setText(value);
      counter->adjustSize();
      break;
    }
    case LabelId::Label5:
      Label5->setText(value);
      break;
    case LabelId::Label99:
      Label99->setText(value);
      break;
  }
}

void TForm1::SetTimeControlVisible(bool visible) {
  GroupBox1->setVisible(visible);
  Label5->setVisible(visible);
  ProgressBar1->setVisible(visible);
  clientArea_->setFixedSize(kBoardWindowWidth,
                            visible ? kTimedBoardWindowHeight : kBoardWindowHeight);
  layout()->activate();
}

void TForm1::ProgressBarChanged(const ProgressBar& bar) {
  // Qt draws a bar whose maximum equals its minimum as a busy indicator; a limit of 0 seconds
  // is shown as an empty bar instead.
  if (bar.Max > bar.Min) {
    ProgressBar1->setRange(bar.Min, bar.Max);
    ProgressBar1->setValue(bar.Position);
  } else {
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
  }
  ProgressBar1->setEnabled(bar.Enabled);
}

void TForm1::TimerChanged(const Timer& timer) {
  if (timer.Enabled) {
    // start() always begins a full new period.
    Timer2->start(timer.Interval);
  } else {
    Timer2->stop();
  }
}

void TForm1::SetButton17Enabled(bool enabled) {
  Button17->setEnabled(enabled);
}

void TForm1::ClickButton17() {
  Button17->click();
}

void TForm1::SetFormVisible(FormId form, bool visible) {
  front_.SetFormVisible(form, visible);
}

// --- Handlers ---

void TForm1::N2Click() {
  game_.N2Click();
}

void TForm1::N10Click() {
  flows_.N10Click();
}

void TForm1::N3Click() {
  flows_.N3Click();
}

void TForm1::N8Click() {
  game_.N8Click();
}

void TForm1::N6Click() {
  flows_.N6Click();
}

void TForm1::N5Click() {
  flows_.N5Click();
}

void TForm1::N9Click() {
  flows_.N9Click();
}

void TForm1::N11Click() {
  flows_.N11Click();
}

void TForm1::Button17Click() {
  flows_.Button17Click();
}

void TForm1::Timer2Timer() {
  flows_.Timer2Timer();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // While a call on the champions file waits, the window stays until the end comes after it.
  const bool waiting = champions_.Busy();
  flows_.N3Click();
  if (waiting) {
    event->ignore();
  } else {
    event->accept();
  }
}

void TForm1::EndOnSignal() {
  front_.TellAlsoOnStandardError();
  if (!signalled_) {
    signalled_ = true;
    flows_.N3Click();
  } else if (front_.ErrorBoxOpen()) {
    // Asked again while a box names what is lost: it is on the standard error too now, and the
    // end comes at once.
    if (!front_.Untold().empty()) {
      TellOnStandardError(front_.Untold());
    }
    front_.EndApplication();
  }
}

void TForm1::EndWithoutDisplay() {
  if (front_.Ended()) {
    return;
  }
  if (front_.ErrorBoxOpen()) {
    // The box had no time to tell it.
    if (!front_.Untold().empty()) {
      TellOnStandardError(front_.Untold());
    }
    return;
  }
  fileThread_->WaitWithoutWindows();
  if (champions_.Busy()) {
    // The display went while a call on the file waited, and the table is that call's.
    if (!champions_.Unsaved().empty()) {
      TellOnStandardError("Игра закрылась, пока шла работа с файлом чемпионов " +
                          std::filesystem::absolute(champions_.File()).string() +
                          "; результаты, ещё не записанные в него, пропадут.");
    }
    return;
  }
  const std::string lost = champions_.SaveBeforeEnd();
  if (!lost.empty()) {
    TellOnStandardError(lost);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Button1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    flows_.Button1Help();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Help ---

void TForm1::HelpContents() {
  if (!flows_.HelpFile().empty()) {
    OpenHelp(flows_.HelpFile(), 0);
  }
}

void TForm1::OpenHelp(std::string_view file, int topic) {
  static_cast<void>(topic);
  const QString name = FromUtf8(file);
  const QString path =
      FindHelpFile(name, {QDir::currentPath(), QCoreApplication::applicationDirPath()});
  if (path.isEmpty()) {
    const struct {
      const char* file;
      HelpPage page;
    } pages[] = {{kRulesHelpFile, HelpPage::Rules},
                 {kAuthorHelpFile, HelpPage::Author},
                 {kProgramHelpFile, HelpPage::Program},
                 {kWhatsNewHelpFile, HelpPage::WhatsNew}};
    for (const auto& page : pages) {
      if (name == QLatin1String(page.file)) {
        ShowHelpPage(page.page);
      }
    }
  } else if (!helpOpener_(path)) {
    ShowHelpMessage(QStringLiteral("Не удалось открыть файл справки %1.").arg(name));
  }
}

void TForm1::ShowHelpPage(HelpPage page) {
  // One help window, built when first asked for. A window of its own, beside this one and clear
  // of the board: the player reads the rules and plays, and either window comes in front.
  if (helpWindow_ == nullptr) {
    helpWindow_ = std::make_unique<HelpWindow>();
  }
  helpWindow_->ShowPage(page, this, Bevel1);
}

void TForm1::ShowHelpMessage(const QString& text) {
  // Not modal: help never stops the game.
  if (helpMessage_ == nullptr) {
    helpMessage_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Справка"), text,
                                   QMessageBox::Ok, this);
    helpMessage_->setObjectName(QStringLiteral("HelpMessage"));
    helpMessage_->setWindowModality(Qt::NonModal);
  }
  helpMessage_->setText(text);
  helpMessage_->show();
  helpMessage_->raise();
  helpMessage_->activateWindow();
}

}  // namespace fifteen
