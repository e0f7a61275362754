// The game's own help: four pages compiled into the program, shown one at a time in one help
// window beside the game (never modal: the game goes on while it is open).
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace fifteen {

enum class HelpPage { Rules, Author, Program, WhatsNew };

// The page's title, as its menu item in "Помощь" reads.
QString HelpPageTitle(HelpPage page);
// The page as HTML, with the game's version, the version of Qt it runs on and its home filled in.
QString HelpPageHtml(HelpPage page);

// Where the help window goes, as its client area in screen coordinates: beside the game's window
// `game` (its frame) on the side with more room, at the top of it, so that the player reads the
// rules and plays. Where the screen is too narrow for the whole window beside the game, it stands
// at the screen's edge, over the game's window but clear of `board`; where even that is too
// narrow, it gives up width to stay clear of the board, down to a readable width, and only then
// covers the board. `frame`: the window manager's frame around a window; `area`: the screen's
// available area; `size`: the client area it is given.
QRect HelpPlace(const QRect& area, const QRect& game, const QRect& board, const QMargins& frame,
                const QSize& size);

// The help window's own size, and the narrowest it becomes to stay clear of the board.
inline constexpr int kHelpWidth = 520;
inline constexpr int kHelpHeight = 440;
inline constexpr int kHelpMinimumWidth = 320;

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own: the game's window may come in front of it.
  HelpWindow();

  // Shows `page`, the window in front and active. Opened from hidden beside `game`'s window (the
  // screen `game` is on), clear of `board` there (both may be null: where the desktop puts it).
  void ShowPage(HelpPage page, const QWidget* game = nullptr, const QWidget* board = nullptr);
  HelpPage Page() const { return page_; }

  QTextBrowser* Text;
  QPushButton* CloseButton;  // "Закрыть"

 private:
  void SetPage(HelpPage page);

  HelpPage page_ = HelpPage::Rules;
};

}  // namespace fifteen
