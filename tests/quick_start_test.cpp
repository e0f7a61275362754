// What the game does differently to start sooner, drawn exactly as before: fonts asked for by
// their installed families, frame captions drawn by hand instead of by a style sheet, and no
// picture decoded until the main window has been painted. CTest runs it at the scales 1 and 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "fixtures/six_windows.h"
#include "forms/fonts.h"
#include "forms/frame_caption.h"
#include "forms/plain_window.h"
#include "forms/start_up.h"
#include "forms/start_up_pictures.h"

namespace fifteen {
namespace {

QImage Picture(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(QuickStart, FontsAreAskedForByTheFamiliesTheirNamesStoodFor) {
  struct Case {
    const char* windowsName;
    const char* family;
  };
  const Case cases[] = {
      {"System", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Times New Roman Cyr", "Liberation Serif"},
      {"Comic Sans MS", "Comfortaa"},
      {"Liberation Sans", "Liberation Sans"},  // no stand-in: itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowsName);
    EXPECT_EQ(InstalledFamily(c.windowsName), QString::fromLatin1(c.family));
    // The font the player gets is the very one the Windows name gave through substitution.
    for (const bool bold : {false, true}) {
      QFont byName{QString::fromLatin1(c.windowsName)};
      byName.setPixelSize(13);
      byName.setBold(bold);
      const QFontInfo before(byName);
      const QFontInfo now(PixelFont(c.windowsName, 13, bold));
      EXPECT_EQ(now.family(), before.family());
      EXPECT_EQ(now.family(), QString::fromLatin1(c.family));
      EXPECT_EQ(now.pixelSize(), before.pixelSize());
      EXPECT_EQ(now.bold(), before.bold());
      EXPECT_EQ(now.styleName(), before.styleName());
    }
  }
}

// No control of the six windows asks for a font by its Windows name: each such name first costs
// a search through every installed font before the substitute is found.
class WindowFonts : public testing::SixWindows {};

TEST_F(WindowFonts, NoControlAsksForAFontByItsWindowsName) {
  CreateWindows();
  for (QWidget* window : AllWindows()) {
    QList<QWidget*> controls = window->findChildren<QWidget*>();
    controls.prepend(window);
    for (const QWidget* control : controls) {
      const QString family = control->font().family();
      for (const char* windowsName :
           {"System", "MS Sans Serif", "Times New Roman Cyr", "Comic Sans MS"}) {
        EXPECT_NE(family.toStdString(), windowsName)
            << window->windowTitle().toStdString() << " " << control->objectName().toStdString();
      }
    }
  }
}

// The frames of the three windows that have one, each beside the same frame drawn by the style
// sheet that drew it before, pixel for pixel, with a line of text inside.
TEST(QuickStart, FrameCaptionsAreDrawnAsTheStyleSheetDrewThem) {
  struct Case {
    const char* caption;
    int width;
    int height;
    int captionDrop;
    int pixels;
  };
  const Case cases[] = {
      {"Контроль времени", 297, 65, 7, 13},
      {"Настройки времени", 153, 105, 6, 11},
      {"Что теперь делать?", 193, 65, 6, 11},
      {"", 100, 40, 6, 11},
  };
  const auto draw = [](const Case& c, bool styleSheet) {
    QWidget window;
    window.setFixedSize(c.width + 16, c.height + 16);
    QPalette face = window.palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    window.setPalette(face);
    window.setAutoFillBackground(true);
    auto* frame = new QGroupBox(QString::fromUtf8(c.caption), &window);
    frame->setGeometry(8, 8, c.width, c.height);
    frame->setFont(PixelFont("MS Sans Serif", c.pixels, true));
    auto* inside = new QLabel(QStringLiteral("4 секунды"), frame);
    inside->setGeometry(8, c.height - 24, c.width - 16, 16);
    if (styleSheet) {
      frame->setStyleSheet(
          QStringLiteral(
              "QGroupBox { border: 2px groove palette(mid); margin-top: %1px; }"
              "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0px 2px; }")
              .arg(c.captionDrop));
    } else {
      PutCaptionInFrameLine(*frame, c.captionDrop);
    }
    window.show();
    return Picture(window);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const QImage before = draw(c, true);
    const QImage now = draw(c, false);
    ASSERT_EQ(now.size(), before.size());
    EXPECT_TRUE(now == before) << "the frame is drawn differently";
  }
}

// The main window as the game opens it: its menu bar's overflow button has no arrow until the
// board has been painted once, then the one the style gives; the application's icon is decoded
// only as the first window without an icon of its own opens. Under the start-up style every
// window is drawn as under the style it stands in for.
class StartUpPictures : public ::testing::Test {
 protected:
  StartUpPictures() {
    QApplication::setWindowIcon(QIcon());
    DeferStartUpPictures();  // armed again: the application has no icon
  }
  ~StartUpPictures() override { QApplication::setWindowIcon(QIcon()); }

  static QToolButton* Overflow(TForm1& form1) {
    return form1.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"),
                                                    Qt::FindDirectChildrenOnly);
  }

  const testing::TempDir dir_ = testing::TempDir::AsWorkingDirectory();
};

TEST_F(StartUpPictures, TheOverflowArrowComesAfterTheFirstPaint) {
  const std::unique_ptr<Forms> forms = SetUpGame();
  TForm1& form1 = forms->Form1();
  QToolButton* overflow = Overflow(form1);
  ASSERT_NE(overflow, nullptr);
  EXPECT_TRUE(overflow->icon().isNull());
  form1.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !overflow->icon().isNull(); }));
  const QIcon arrow = QApplication::style()->standardIcon(
      QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, form1.menuBar());
  ASSERT_FALSE(arrow.isNull());
  EXPECT_TRUE(overflow->icon().pixmap(16).toImage() == arrow.pixmap(16).toImage());
  // A menu bar built later gets its arrow at once.
  QMenuBar later;
  QToolButton* laterOverflow =
      later.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
  ASSERT_NE(laterOverflow, nullptr);
  EXPECT_FALSE(laterOverflow->icon().isNull());
}

TEST_F(StartUpPictures, TheApplicationsIconWaitsForTheFirstWindowThatShowsIt) {
  const std::unique_ptr<Forms> forms = SetUpGame();
  forms->Form1().show();
  OpenIfHidden(&forms->Form4());  // both have icons of their own
  QTest::qWait(20);
  EXPECT_TRUE(QApplication::windowIcon().isNull());
  forms->Form4().hide();
  OpenIfHidden(&forms->Form2());
  const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(48, 48)));
  EXPECT_TRUE(sizes.contains(QSize(256, 256)));
  EXPECT_EQ(forms->Form2().windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// What Qt says as it looks for its image-format plugins, which it does for the first picture it
// decodes from a file.
QStringList pluginSearches;

void KeepPluginSearches(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains(QLatin1String("imageformats"))) {
    pluginSearches.push_back(message);
  }
}

// Notes what had happened by the time `window` was first painted.
class AtFirstPaint : public QObject {
 public:
  AtFirstPaint(QWidget& window, std::function<bool()> what) : what_(std::move(what)) {
    window.installEventFilter(this);
  }
  bool painted = false;
  bool happened = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted) {
      painted = true;
      happened = what_();
    }
    return false;
  }

 private:
  std::function<bool()> what_;
};

TEST_F(StartUpPictures, NoPictureIsDecodedBeforeTheMainWindowIsFirstPainted) {
  QLoggingCategory::setFilterRules(QStringLiteral("qt.core.plugin.factoryloader.debug=true"));
  const QtMessageHandler before = qInstallMessageHandler(KeepPluginSearches);
  {
    const std::unique_ptr<Forms> forms = SetUpGame();
    TForm1& form1 = forms->Form1();
    AtFirstPaint atFirstPaint(form1, [] { return !pluginSearches.isEmpty(); });
    form1.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return atFirstPaint.painted; }));
    EXPECT_FALSE(atFirstPaint.happened) << pluginSearches.join(QLatin1Char('\n')).toStdString();
    // The first picture from a file, the application's icon, is seen decoded.
    OpenIfHidden(&forms->Form2());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(48).isNull());
    EXPECT_FALSE(pluginSearches.isEmpty()) << "a search for the plugins goes unseen";
  }
  qInstallMessageHandler(before);
  QLoggingCategory::setFilterRules(QString());
}

TEST_F(StartUpPictures, EveryWindowIsDrawnAsUnderTheStyleTheStartUpStyleStandsFor) {
  auto* startUp = dynamic_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(startUp, nullptr) << "the game set up no start-up style";
  const QString name = startUp->baseStyle()->name();
  const auto pictures = [] {
    const auto forms = std::make_unique<Forms>();
    std::vector<QImage> all;
    for (QWidget* window :
         std::initializer_list<QWidget*>{&forms->Form1(), &forms->Form4(), &forms->Form2(),
                                         &forms->Form6(), &forms->Form5(), &forms->Form3()}) {
      window->show();
      all.push_back(Picture(*window));
    }
    return all;
  };
  const std::vector<QImage> now = pictures();
  QApplication::setStyle(QStyleFactory::create(name));
  const std::vector<QImage> plain = pictures();
  DeferStartUpPictures();  // the game's style again, for the tests that follow
  ASSERT_EQ(now.size(), plain.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(now[i] == plain[i]) << "the start-up style draws differently";
  }
}

}  // namespace
}  // namespace fifteen
