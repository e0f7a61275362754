// The help window and its pages.
#include "help/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPoint>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>
#include <algorithm>

namespace fifteen {

namespace {

// Turns a page choice into HTML from the program's resources and shows it in one reusable window
// beside the game. ShowPage loads the page through SetPage, then, when opening from hidden,
// measures the game's frame and lets HelpPlace compute the rectangle, and last shows and focuses
// the window. The close button hides the window without destroying it, so the next opening places
// it afresh. HelpPlace works on plain rectangles and touches no window.
const char* PageFile(HelpPage page) {
  switch (page) {
    case HelpPage::Rules:
      return ":/help/rules.html";
    case HelpPage::Author:
      return ":/help/author.html";
    case HelpPage::Program:
      return ":/help/program.html";
    case HelpPage::WhatsNew:
      return ":/help/whats_new.html";
  }
  return "";
}

}  // namespace

QString HelpPageTitle(HelpPage page) {
  switch (page) {
    case HelpPage::Rules:
      return QStringLiteral("Правила игры");
    case HelpPage::Author:
      return QStringLiteral("Об авторе");
    case HelpPage::Program:
      return QStringLiteral("О программе");
    case HelpPage::WhatsNew:
      return QStringLiteral("Что нового?");
  }
  return {};
}

QString HelpPageHtml(HelpPage page) {
  QFile file(QString::fromLatin1(PageFile(page)));
  if (!file.open(QIODevice::ReadOnly)) {
    // The pages are compiled in; a page missing from the program is a broken build.
    qFatal("help page %s is missing from the program", PageFile(page));
  }
  QString html = QString::fromUtf8(file.readAll());
  html.replace(QLatin1String("@VERSION@"), QStringLiteral(FIFTEEN_VERSION));
  // qVersion() reports the Qt library loaded at run time, which may be newer than the one compiled
  // against; the game's own version is fixed at build time.
  html.replace(QLatin1String("@QT_VERSION@"), QString::fromLatin1(qVersion()));
  return html;
}

QRect HelpPlace(const QRect& area, const QRect& game, const QRect& board, const QMargins& frame,
                const QSize& size) {
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  const int readable = kHelpMinimumWidth + frameWidth;
  const int roomRight = area.right() - game.right();
  const int roomLeft = game.left() - area.left();
  // Beside the game, narrowed to the room there; where that is too narrow to read, the narrowest
  // that reads, at the screen's edge, over as little of the game's window as can be.
  const auto widthOn = [&](bool right) {
    return std::min(size.width() + frameWidth, std::max(right ? roomRight : roomLeft, readable));
  };
  const auto leftOn = [&](bool right) {
    return right ? std::min(game.right() + 1, area.right() + 1 - widthOn(true))
                 : std::max(game.left() - widthOn(false), area.left());
  };
  const auto coversBoard = [&](bool right) {
    const int left = leftOn(right);
    return left <= board.right() && left + widthOn(right) > board.left();
  };
  // The side with more room; the other one if only there the board stays clear.
  bool right = roomRight >= roomLeft;
  if (coversBoard(right) && !coversBoard(!right)) {
    right = !right;
  }
  const int width = widthOn(right);
  const int left = leftOn(right);
  const int height = std::min(size.height() + frameHeight, area.height());
  const int top = std::clamp(game.top(), area.top(), area.bottom() + 1 - height);
  return {left + frame.left(), top + frame.top(), width - frameWidth, height - frameHeight};
}

HelpWindow::HelpWindow()
    // Free to grow for long pages.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      Text(new QTextBrowser(this)),
      CloseButton(new QPushButton(QStringLiteral("Закрыть"), this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowModality(Qt::NonModal);
  resize(kHelpWidth, kHelpHeight);

  Text->setObjectName(QStringLiteral("HelpText"));
  // The home page opens in the desktop's browser.
  Text->setOpenExternalLinks(true);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  // Outside a dialog this is off by default; with it, Enter presses the button while it has the
  // focus, which ShowPage gives it.
  CloseButton->setAutoDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text);
  layout->addLayout(buttons);
  SetPage(HelpPage::Rules);
}

void HelpWindow::SetPage(HelpPage page) {
  page_ = page;
  const QString title = HelpPageTitle(page);
  setWindowTitle(QStringLiteral("Справка — ") + title);
  Text->setAccessibleName(title);
  Text->setHtml(HelpPageHtml(page));
}

void HelpWindow::ShowPage(HelpPage page, const QWidget* game, const QWidget* board) {
  SetPage(page);
  // A window already open only changes its page and stays where the player has moved it.
  if (!isVisible() && game != nullptr && board != nullptr && game->screen() != nullptr) {
    // The window manager's frame is not known before the window is first shown; the game's own
    // frame stands for it.
    const QRect gameFrame = game->frameGeometry();
    const QRect gameClient = game->geometry();
    const QMargins frame(gameClient.left() - gameFrame.left(), gameClient.top() - gameFrame.top(),
                         gameFrame.right() - gameClient.right(),
                         gameFrame.bottom() - gameClient.bottom());
    // A child widget's own geometry is relative to its parent, so the board's corner is mapped to
    // the screen coordinates HelpPlace compares.
    const QRect boardOnScreen(board->mapToGlobal(QPoint(0, 0)), board->size());
    setGeometry(HelpPlace(game->screen()->availableGeometry(), gameFrame, boardOnScreen, frame,
                          QSize(kHelpWidth, kHelpHeight)));
  }
  show();
  raise();
  activateWindow();
  CloseButton->setFocus();
}

}  // namespace fifteen
