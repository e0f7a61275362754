// The game's windows within the player's reach on Wayland.
#include "forms/wayland_windows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace fifteen {

namespace {

// Qt takes a window for unexposed once the compositor has not taken a frame of it for 100 ms;
// a frame on the screen is taken within a few.
constexpr int kFrameAnswerMs = 300;
constexpr int kFrameRounds = 3;
// How often a click in progress is looked at.
constexpr int kClickPollMs = 30;

bool Unseen(const QWidget& window) {
  return window.isVisible() && window.windowHandle() != nullptr &&
         !window.windowHandle()->isExposed();
}

// Once no mouse button is down: a window opened afresh under the pointer mid-click would take
// the release that completes a click on the window below it.
void AfterTheClick(QWidget& window) {
  if (QGuiApplication::mouseButtons() != Qt::NoButton) {
    QTimer::singleShot(kClickPollMs, &window, [&window] { AfterTheClick(window); });
    return;
  }
  QWidget* owner = window.parentWidget();
  if (window.isVisible() && owner != nullptr && owner->isVisible()) {
    OpenAfresh(window);
  }
}

// Draws the window and waits for the compositor to take the frame, a few times over, since a
// compositor that has just hidden the window may still take one.
void LookForFrames(QWidget& window, int rounds) {
  if (Unseen(window)) {
    OpenAfresh(window);
    return;
  }
  if (rounds == 0 || !window.isVisible()) {
    return;
  }
  window.update();
  QTimer::singleShot(kFrameAnswerMs, &window,
                     [&window, rounds] { LookForFrames(window, rounds - 1); });
}

class InFrontOfOwner : public QObject {
 public:
  explicit InFrontOfOwner(QWidget& window) : QObject(&window), window_(window) {
    if (window.parentWidget() != nullptr) {
      window.parentWidget()->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && watched == window_.parentWidget() &&
        window_.isVisible()) {
      QTimer::singleShot(0, &window_, [this] { AfterTheClick(window_); });
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void OpenAfresh(QWidget& window) {
  window.hide();
  window.show();
  window.activateWindow();
}

void ShowAgainIfUnseen(QWidget& window) {
  if (OnWayland() && window.isVisible()) {
    LookForFrames(window, kFrameRounds);
  }
}

void ReachOnWayland(QWidget& window) {
  if (!OnWayland() || !window.isVisible()) {
    return;
  }
  if (window.parentWidget() != nullptr) {
    OpenAfresh(window);
  } else {
    ShowAgainIfUnseen(window);
  }
}

void KeepInFrontOfItsOwner(QWidget& window) {
  if (OnWayland()) {
    new InFrontOfOwner(window);
  }
}

}  // namespace fifteen
