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

}  // namespace
}  // namespace fifteen
