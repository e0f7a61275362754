// The game's own help: the release notes as the page «Что нового?», and the four pages of the
// help window as the program carries them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QMargins>
#include <QPushButton>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <ios>
#include <stdexcept>
#include <string>
#include <vector>

#include "help/help_window.h"
#include "help/news.h"

namespace fifteen {
namespace {

// The sample covers the parts of the format that are easy to break. Its opening quotes a "Version
// X.Y.Z" heading and an item mark, yet neither may start a release or an item. One item wraps onto
// a second line, one ends in a carriage return, and one holds characters that HTML reserves.
TEST(NewsToHtml, ReleasesNewestFirstWithTheirItemsAndTheOpeningLeftOut) {
  const std::string news =
      "Release notes, newest first. Each release starts with a line\n"
      "\"Version X.Y.Z, YYYY-MM-DD\"; items start with \"- \".\n"
      "\n"
      "Version 1.1.0, 2026-12-22\n"
      "- Первое: длинное,\n"
      "  продолжено <здесь> & там.\n"
      "- Второе.\r\n"
      "\n"
      "Version 1.0.0, 2025-01-31\n"
      "- Первый выпуск.\n";
  // The wrapped item is joined with a single blank, the carriage return is gone, and 2026-12-22 is
  // turned round to 22.12.2026. The whole string is compared, so even a changed line break between
  // tags fails here.
  EXPECT_EQ(NewsToHtml(news),
            "<h3>Версия 1.1.0, 22.12.2026</h3>\n<ul>\n"
            "<li>Первое: длинное, продолжено &lt;здесь&gt; &amp; там.</li>\n"
            "<li>Второе.</li>\n</ul>\n"
            "<h3>Версия 1.0.0, 31.01.2025</h3>\n<ul>\n<li>Первый выпуск.</li>\n</ul>\n");
}

TEST(NewsToHtml, ASlipInTheFormatStopsTheBuildAtItsLine) {
  struct Case {
    const char* name;
    const char* news;
    const char* message;  // the start of what is thrown
  };
  const Case cases[] = {
      {"no release", "Only the opening.\n", "NEWS: no release"},
      {"a release without items", "Version 1.0.0, 2026-12-22\n\n", "NEWS: the release 1.0.0"},
      {"an item without the blank", "Version 1.0.0, 2026-12-22\n-Item\n", "NEWS, line 2:"},
      {"indented by one blank", "Version 1.0.0, 2026-12-22\n- Item\n continued\n", "NEWS, line 3:"},
      {"indented by three blanks", "Version 1.0.0, 2026-12-22\n- Item\n   more\n", "NEWS, line 3:"},
      {"continued after a blank line", "Version 1.0.0, 2026-12-22\n- Item\n\n  more\n",
       "NEWS, line 4:"},
      {"a two-part version", "Version 1.0, 2026-12-22\n- Item\n", "NEWS: no release"},
      {"a date of another form", "Version 1.0.0, 22.12.2026\n- Item\n", "NEWS: no release"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      NewsToHtml(c.news);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      // Searching backwards from position 0 can match only at the very start: the result is 0 when
      // the message begins with the expected text and npos otherwise. The message may therefore go
      // on with details that the table does not fix.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

TEST(HelpPages, EachPageIsInTheProgramWithItsFactsFilledIn) {
  struct Case {
    HelpPage page;
    const char* title;
    const char* says;  // a text the page must hold
  };
  // The version comes from the Qt library at run time, and the heading expected under «Что
  // нового?» is the one NewsToHtml writes, so that row also shows that the release notes reached
  // the page.
  const Case cases[] = {
      {HelpPage::Rules, "Правила игры", "toppop.res"},
      {HelpPage::Author, "Об авторе", "The Fifteen developers"},
      {HelpPage::Program, "О программе", qVersion()},
      {HelpPage::WhatsNew, "Что нового?", "<h3>Версия "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(HelpPageTitle(c.page), QString::fromUtf8(c.title));
    const QString html = HelpPageHtml(c.page);
    EXPECT_TRUE(html.contains(QString::fromUtf8(c.title)));
    EXPECT_TRUE(html.contains(QString::fromUtf8(c.says)));
    // An at sign anywhere counts as an unfilled placeholder, so none of these pages, the release
    // notes included, can hold one as ordinary text.
    EXPECT_FALSE(html.contains(QLatin1Char('@'))) << "a fact left unfilled";
  }
  EXPECT_TRUE(HelpPageHtml(HelpPage::Program).contains(QStringLiteral("MIT")));
  EXPECT_TRUE(HelpPageHtml(HelpPage::Author).contains(QStringLiteral("MIT")));
}

// A player is sent to the home page the build was given, and to none when it was given none.
TEST(HelpPages, TheHomePageIsTheOneTheBuildWasGiven) {
  // The macro has to expand to a string literal, possibly an empty one, because QStringLiteral
  // works on literals only.
  const QString home = QStringLiteral(FIFTEEN_CONFIGURED_HOME);
  for (const HelpPage page : {HelpPage::Author, HelpPage::Program}) {
    SCOPED_TRACE(HelpPageTitle(page).toStdString());
    const QString html = HelpPageHtml(page);
    if (home.isEmpty()) {
      EXPECT_FALSE(html.contains(QStringLiteral("Домашняя страница"))) << html.toStdString();
      EXPECT_FALSE(html.contains(QStringLiteral("href"))) << html.toStdString();
      // Catches an address left as plain text, which the search for href would miss.
      EXPECT_FALSE(html.contains(QStringLiteral("://"))) << html.toStdString();
    } else {
      // QString::arg replaces both %1 marks with the one value, so the address must be the link's
      // target and also its visible text.
      EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"%1\">%1</a>").arg(home)))
          << html.toStdString();
    }
  }
}

// Each page as a screen reader gets it through the text interface: no character that is not text
// (a table's cells reach the reader as U+FDD0 and U+FDD1), and «О программе» has its facts in
// lines of their own.
TEST(HelpWindow, AScreenReaderReadsEachPageAsPlainText) {
  HelpWindow help;
  QString program;
  for (const HelpPage page :
       {HelpPage::Rules, HelpPage::Author, HelpPage::Program, HelpPage::WhatsNew}) {
    SCOPED_TRACE(HelpPageTitle(page).toStdString());
    help.ShowPage(page);
    // Qt's accessibility cache owns the interface, so it must not be deleted here.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(help.Text);
    ASSERT_NE(reader, nullptr);
    QAccessibleTextInterface* text = reader->textInterface();
    ASSERT_NE(text, nullptr);
    const QString read = text->text(0, text->characterCount());
    EXPECT_TRUE(read.startsWith(HelpPageTitle(page))) << read.toStdString();
    const auto notText = std::find_if(read.begin(), read.end(), [](QChar c) {
      const char16_t u = c.unicode();
      // U+FDD0 to U+FDEF, U+FFFE and U+FFFF are noncharacters in Unicode; U+FFFC stands in for an
      // embedded object such as an image.
      return (u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFE || u == 0xFFFF || u == 0xFFFC;
    });
    // The streamed part is evaluated only when the check fails, and then the iterator points at a
    // real character; on success it equals end() and is never dereferenced.
    EXPECT_EQ(notText, read.end()) << "U+" << std::hex << static_cast<unsigned>(notText->unicode())
                                   << " in: " << read.toStdString();
    if (page == HelpPage::Program) {
      program = read;
    }
  }
  // Qt may separate lines and paragraphs with U+2028 and U+2029 as well as a newline. The list's
  // contains() compares whole entries, so a fact sharing its line with other text is not found.
  const QStringList lines =
      program.split(QRegularExpression(QStringLiteral("[\\n\\x{2028}\\x{2029}]")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Версия: ") + QStringLiteral(FIFTEEN_VERSION)))
      << program.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Библиотека Qt: ") + QString::fromLatin1(qVersion())))
      << program.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Лицензия: MIT"))) << program.toStdString();
}

TEST(HelpWindow, OneWindowShowsEachPageInTurnAndNeverBlocksTheGame) {
  QWidget game;
  game.show();
  HelpWindow help;
  // Constructing the window does not show it; ShowPage does that.
  EXPECT_FALSE(help.isVisible());
  EXPECT_TRUE(help.isWindow());
  EXPECT_EQ(help.parentWidget(), nullptr) << "a window of its own, which the game may cover";

  help.ShowPage(HelpPage::WhatsNew);
  EXPECT_TRUE(help.isVisible());
  EXPECT_EQ(help.windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(help.windowTitle(), QString::fromUtf8("Справка — Что нового?"));
  EXPECT_TRUE(help.Text->toPlainText().contains(QString::fromUtf8("Версия")));

  help.ShowPage(HelpPage::Rules);
  EXPECT_EQ(help.Page(), HelpPage::Rules);
  EXPECT_TRUE(help.Text->toPlainText().startsWith(QString::fromUtf8("Правила игры")));
  QTest::mouseClick(help.CloseButton, Qt::LeftButton);
  EXPECT_FALSE(help.isVisible());
  EXPECT_TRUE(game.isVisible());
}

TEST(HelpWindow, EnterOrSpaceOnItsCloseButtonClosesIt) {
  const struct {
    Qt::Key key;
    const char* name;
  } keys[] = {
      {Qt::Key_Return, "Enter"}, {Qt::Key_Enter, "Enter on the keypad"}, {Qt::Key_Space, "Space"}};
  for (const auto& [key, name] : keys) {
    SCOPED_TRACE(name);
    // A fresh window for each key, since the one before has been closed.
    HelpWindow help;
    help.ShowPage(HelpPage::Rules);
    // Keyboard focus is known to the application only once the window is active, so the focus
    // check below has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    ASSERT_EQ(QApplication::focusWidget(), help.CloseButton) << "opened, «Закрыть» has the focus";
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_FALSE(help.isVisible());
  }
}

// Takes the links the help hands to the desktop's browser.
class Browser : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;
  // Must be invokable by name with a single QUrl, as QDesktopServices calls its handler through
  // the meta-object system.
  Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url); }
};

TEST(HelpWindow, ALinkGoesToTheDesktopsBrowserAndThePageStays) {
  Browser browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
  HelpWindow help;
  help.ShowPage(HelpPage::Author);
  // Replaces the page with a known link, so the test does not depend on whether the build was
  // given a home page.
  help.Text->setHtml(
      QStringLiteral("<p>Страница: <a href=\"https://example.net/fifteen\">сайт</a></p>"));
  // Taken after the replacement and before the keys, to compare with the text once the link has
  // been followed.
  const QString page = help.Text->toHtml();
  // The link chosen from the keyboard, as a player without a mouse does.
  help.Text->setFocus();
  // Tab moves to the first link in the text, and Return then activates it.
  QTest::keyClick(help.Text, Qt::Key_Tab);
  QTest::keyClick(help.Text, Qt::Key_Return);
  // Unregistered before the assertion below, which can leave the test early, so that no handler
  // stays registered for a Browser that is gone.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("https://example.net/fifteen")));
  EXPECT_EQ(help.Text->toHtml(), page) << "the help window itself does not follow the link";
  EXPECT_TRUE(help.isVisible());
}

TEST(HelpPlace, BesideTheGameWhereThereIsRoomElseClearOfTheBoard) {
  // A frame of one pixel with a title bar of 21; the game's window and its board as the game
  // centres them, in screen coordinates.
  const QMargins frame(1, 22, 1, 1);
  // The preferred client size; the cases below expect the width to shrink when room is short,
  // while the height stays at 440.
  const QSize size(kHelpWidth, kHelpHeight);
  struct Case {
    const char* name;
    QRect area;
    QRect game;   // the game's window, frame and all
    QRect board;  // the board on the screen
    QRect help;   // the help window's client area
    bool clear;   // the help's frame leaves the board uncovered
  };
  // In the first case the game covers columns 802 to 1116, so the help's frame starts at 1117 and
  // its client area at 1118; the tops align, 385 + 22 = 407. On the 1024 screen 355 columns are
  // free on the right, less 2 for the frame, giving 353. With the board off centre the left side
  // has more room, 300 against 285, but a frame over columns 0 to 321 would cover the board, so
  // the right edge is used. Low on the screen, the help moves up to 1080 - 1 - 440 = 639.
  const Case cases[] = {
      {"room on the right",
       {0, 0, 1920, 1080},
       {802, 385, 315, 310},
       {859, 430, 201, 201},
       {1118, 407, 520, 440},
       true},
      {"the game near the right edge",
       {0, 0, 1920, 1080},
       {1500, 100, 315, 310},
       {1557, 145, 201, 201},
       {979, 122, 520, 440},
       true},
      {"narrowed to the room beside the game",
       {0, 0, 1280, 1024},
       {482, 357, 315, 310},
       {539, 402, 201, 201},
       {798, 379, 481, 440},
       true},
      {"narrowed further on a smaller screen",
       {0, 0, 1024, 768},
       {354, 229, 315, 310},
       {411, 274, 201, 201},
       {670, 251, 353, 440},
       true},
      {"at the screen's edge over the game's margin, clear of the board",
       {0, 0, 915, 768},
       {300, 229, 315, 310},
       {357, 274, 201, 201},
       {594, 251, 320, 440},
       true},
      {"a board off centre: on the side where it stays clear",
       {0, 0, 900, 768},
       {300, 229, 315, 310},
       {310, 274, 201, 201},
       {579, 251, 320, 440},
       true},
      {"too narrow a screen: readable over the board",
       {0, 0, 800, 600},
       {242, 145, 315, 310},
       {299, 190, 201, 201},
       {479, 159, 320, 440},
       false},
      {"the game low on the screen",
       {48, 0, 1872, 1080},
       {1000, 900, 315, 160},
       {1057, 945, 201, 100},
       {479, 639, 520, 440},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect help = HelpPlace(c.area, c.game, c.board, frame, size);
    EXPECT_EQ(help, c.help);
    // HelpPlace returns the client area, so the frame is added back before comparing with the
    // screen, the board and the game.
    const QRect helpFrame = help.marginsAdded(frame);
    EXPECT_TRUE(c.area.contains(helpFrame)) << "off the screen";
    EXPECT_EQ(!helpFrame.intersects(c.board), c.clear);
    // Beside the game wherever a readable width fits there.
    const int room = std::max(c.area.right() - c.game.right(), c.game.left() - c.area.left());
    // QRect::right() is the last column inside, so the differences above are counts of free
    // columns: 1023 - 668 = 355 on the 1024 screen. Where the wider side cannot hold the minimum
    // width and the frame, overlapping the game's window is allowed.
    if (room >= kHelpMinimumWidth + frame.left() + frame.right()) {
      EXPECT_FALSE(helpFrame.intersects(c.game)) << "over the game's window with room beside it";
    }
  }
}

}  // namespace
}  // namespace fifteen

#include "help_test.moc"
