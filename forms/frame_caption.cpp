// A frame with its caption in its top line, drawn by hand: a grooved line two pixels wide in the
// palette's mid and light shades, broken behind the caption. A style sheet would draw the same,
// but would first load the style sheet machinery, a third of a megabyte, for three frames.
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStyle>

#include "forms/frame_caption.h"

namespace fifteen {

namespace {

class FrameCaptionPainter : public QObject {
 public:
  FrameCaptionPainter(QGroupBox& frame, int captionDrop)
      : QObject(&frame), frame_(frame), drop_(captionDrop) {
    frame.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &frame_ || event->type() != QEvent::Paint) {
      return false;
    }
    Paint();
    return true;
  }

 private:
  void Paint() {
    QPainter painter(&frame_);
    const QPalette& palette = frame_.palette();
    const QFontMetrics metrics(frame_.font());
    // The caption with a blank after it, and two pixels either side, 7 pixels from the left;
    // without a caption the line is whole.
    const QString title = frame_.title();
    const int captionWidth = metrics.size(Qt::TextShowMnemonic, title + u' ').width();
    const QRect caption =
        title.isEmpty() ? QRect() : QRect(7, 0, captionWidth + 4, metrics.height());
    painter.setClipRegion(QRegion(frame_.rect()) - caption);
    const int w = frame_.width();
    const int h = frame_.height();
    const int d = drop_;
    const QColor mid = palette.color(QPalette::Mid);
    const QColor light = palette.color(QPalette::Light);
    // The groove: a mid line with a light one inside it, right and below; the top left and
    // bottom left corners of the outer line stay mid.
    painter.fillRect(0, d, w - 1, 1, mid);
    painter.fillRect(0, d, 1, h - d - 1, mid);
    painter.fillRect(w - 2, d, 1, h - d - 1, mid);
    painter.fillRect(0, h - 2, w - 1, 1, mid);
    painter.fillRect(1, d + 1, w - 1, 1, light);
    painter.fillRect(1, d + 1, 1, h - d - 1, light);
    painter.fillRect(w - 1, d + 1, 1, h - d - 1, light);
    painter.fillRect(1, h - 1, w - 1, 1, light);
    painter.fillRect(w - 1, d, 1, 1, mid);
    painter.fillRect(0, h - 1, 1, 1, mid);
    painter.setClipping(false);
    if (title.isEmpty()) {
      return;
    }
    frame_.style()->drawItemText(&painter, caption.adjusted(2, 0, -2, 0),
                                 Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                 palette, frame_.isEnabled(), title, QPalette::WindowText);
  }

  QGroupBox& frame_;
  int drop_;
};

}  // namespace

void PutCaptionInFrameLine(QGroupBox& frame, int captionDrop) {
  new FrameCaptionPainter(frame, captionDrop);
}

}  // namespace fifteen
