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

// Opens a shown window afresh once no frame of it awaits the compositor's answer. Qt 6.4 destroys
// a window's frame callback as it hides the window while its own Wayland thread may be destroying
// the same callback as the answer comes in, and libwayland then aborts the game (Qt 6.5 takes a
// lock there). Opened afresh at once after a change of the active window, which redraws both
// windows, a window was hidden with a frame in flight most times. Qt delivers a window's update
// once its last frame is answered or none is awaited, before drawing again: that is the moment.
// A window drawn meanwhile by other means may still have a frame in flight, so this makes the
// abort rare, not impossible. A compositor that no longer answers (a window in sway's
// scratchpad) sends no answer to race with: the window is opened afresh at once.
class AfreshOnceAnswered : public QObject {
 public:
  explicit AfreshOnceAnswered(QWidget& window) : QObject(&window), window_(window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !handle->isExposed()) {
      QTimer::singleShot(0, this, [this] { Reopen(); });
      return;
    }
    handle->installEventFilter(this);
    handle->requestUpdate();
    // Whatever happens to the update, the window is not left unopened.
    QTimer::singleShot(kFrameAnswerMs, this, [this] { Reopen(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest && watched == window_.windowHandle()) {
      Reopen();
    }
    return false;
  }

 private:
  void Reopen() {
    if (done_) {
      return;
    }
    done_ = true;
    if (window_.windowHandle() != nullptr) {
      window_.windowHandle()->removeEventFilter(this);
    }
    if (window_.isVisible()) {
      window_.hide();
      window_.show();
      window_.activateWindow();
    }
    deleteLater();
  }

  QWidget& window_;
  bool done_ = false;
};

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
  if (!OnWayland()) {
    window.hide();
    window.show();
    window.activateWindow();
    return;
  }
  // Once is enough, however often it is asked for before it happens.
  for (const QObject* child : window.children()) {
    if (dynamic_cast<const AfreshOnceAnswered*>(child) != nullptr) {
      return;
    }
  }
  new AfreshOnceAnswered(window);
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
