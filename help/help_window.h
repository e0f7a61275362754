// The game's own help: four pages compiled into the program, shown one at a time in one help
// window beside the game (never modal: the game goes on while it is open).
#pragma once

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

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // `owner`: the window the help belongs to (it stays in front of it and shares its task-bar
  // entry); null for a window of its own.
  explicit HelpWindow(QWidget* owner = nullptr);

  // Shows `page`, the window in front and active.
  void ShowPage(HelpPage page);
  HelpPage Page() const { return page_; }

  QTextBrowser* Text;
  QPushButton* CloseButton;  // "Закрыть"

 private:
  void SetPage(HelpPage page);

  HelpPage page_ = HelpPage::Rules;
};

}  // namespace fifteen
