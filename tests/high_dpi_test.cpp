// The six windows on a screen at twice the scale: every window keeps its layout in
// device-independent pixels, is drawn with twice the pixels, and its icon has a picture for the
// doubled size, pixel art doubled pixel by pixel. Qt takes the scale from QT_SCALE_FACTOR=2 in
// the environment, which CTest sets; by hand: QT_SCALE_FACTOR=2 high_dpi_test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSize>
#include <vector>

#include "fixtures/six_windows.h"
#include "forms/window_icons.h"

namespace fifteen {
namespace {

constexpr qreal kScale = 2.0;

// The icon at 32 × 32 as a window system at twice the scale asks for it, in device pixels.
QImage IconAtTwice(const QIcon& icon) {
  return icon.pixmap(QSize(32, 32), kScale).toImage().convertToFormat(QImage::Format_ARGB32);
}

class TwiceTheScale : public testing::SixWindows {
 protected:
  TwiceTheScale() {
    CreateWindows();
    for (QWidget* window : AllWindows()) {
      window->show();
    }
  }
  ~TwiceTheScale() override { DestroyWindows(); }
};

TEST_F(TwiceTheScale, EveryWindowKeepsItsLayoutAndIsDrawnWithTwiceThePixels) {
  ASSERT_EQ(form1().devicePixelRatioF(), kScale) << "QT_SCALE_FACTOR=2 did not take";
  struct Case {
    QWidget* window;
    QSize client;  // device-independent pixels
  };
  const Case cases[] = {
      {form1().centralWidget(), {kBoardWindowWidth, kBoardWindowHeight}},
      {&form4(), {kSetUpWindowWidth, kSetUpWindowHeight}},
      {&form2(), {402, 320}},
      {&form6(), {154, 96}},
      {&form5(), {225, 135}},
      {&form3(), {337, 91}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->window()->windowTitle().toStdString());
    EXPECT_EQ(c.window->size(), c.client);
    EXPECT_EQ(c.window->devicePixelRatioF(), kScale);
    const QPixmap picture = c.window->grab();
    EXPECT_EQ(picture.size(), c.client * 2) << "drawn with twice the pixels, not scaled up";
    EXPECT_EQ(picture.devicePixelRatio(), kScale);
  }
  // The controls keep their places; the window still grows by the time control alone.
  EXPECT_EQ(form1().TileButton(16)->geometry(), QRect(208, 168, 41, 41));
  EXPECT_EQ(form1().ProgressBar1->geometry(), QRect(16, 288, 281, 17));
  form1().GameLogic().ApplySettings(true, 0);
  form1().Timer2->stop();
  EXPECT_EQ(form1().centralWidget()->size(), QSize(kBoardWindowWidth, kTimedBoardWindowHeight));
  EXPECT_EQ(form1().height() - form1().menuBar()->height(), kTimedBoardWindowHeight);
}

TEST_F(TwiceTheScale, PixelArtIconsAreDoubledPixelByPixel) {
  for (QWidget* window : {static_cast<QWidget*>(&form1()), static_cast<QWidget*>(&form4())}) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    const QIcon icon = window->windowIcon();
    EXPECT_EQ(icon.availableSizes().value(0), QSize(32, 32)) << "the window's own picture first";
    EXPECT_TRUE(icon.availableSizes().contains(QSize(64, 64)));
    const QImage small =
        icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage large = IconAtTwice(icon);
    ASSERT_EQ(small.size(), QSize(32, 32));
    ASSERT_EQ(large.size(), QSize(64, 64));
    int blurred = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        blurred += large.pixel(x, y) != small.pixel(x / 2, y / 2) ? 1 : 0;
      }
    }
    EXPECT_EQ(blurred, 0) << "pixels of the doubled icon that are not copies of the original";
  }
}

TEST_F(TwiceTheScale, TheOtherWindowsShowTheApplicationsIconFromALargerPicture) {
  const QIcon icon = ApplicationIcon();
  EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)))
      << "a 64 px request is then made by scaling down, not up";
  for (QWidget* window : AllWindows()) {
    if (window == &form1() || window == &form4()) {
      continue;  // they have their own
    }
    SCOPED_TRACE(window->windowTitle().toStdString());
    EXPECT_EQ(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    const QImage large = IconAtTwice(window->windowIcon());
    EXPECT_EQ(large.size(), QSize(64, 64));
    // The board's dark corner, where the blank is, is not transparent.
    EXPECT_EQ(qAlpha(large.pixel(50, 50)), 255);
  }
}

}  // namespace
}  // namespace fifteen
