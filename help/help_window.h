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
// rules and plays; narrowed to the room beside the game, so that it never covers the game's
// window where the screen has room for a readable width beside it. Where it has not, it stands
// at the screen's edge at that readable width, over the game's side nearest that edge (clear of
// `board` where the board leaves room for it). `frame`: the window manager's frame around a
// window; `area`: the screen's available area; `size`: the client area it is given.
QRect HelpPlace(const QRect& area, const QRect& game, const QRect& board, const QMargins& frame,
                const QSize& size);

// The help window's own size, and the narrowest it becomes to stay beside the game.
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
