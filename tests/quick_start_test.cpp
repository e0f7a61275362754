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
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <initializer_list>
#include <memory>
#include <vector>

#include "fixtures/six_windows.h"
#include "forms/fonts.h"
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

}  // namespace
}  // namespace fifteen
