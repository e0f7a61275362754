// Fixed-size windows that refuse to be maximised, and survive being maximised on Wayland.
#include "forms/fixed_size_guard.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace fifteen {

namespace {

constexpr Qt::WindowStates kTooBig = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr char kGuardedProperty[] = "fifteenFixedSizeGuard";

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool HasFixedSize(const QWidget& window) {
  return window.minimumSize() == window.maximumSize();
}

// Watches one window: while it is held maximised its platform window may grow; the widget's own
// limits are given back to it once it is normal and its own size again.
class Guard : public QObject {
 public:
  Guard(QWidget& widget, QWindow& window) : QObject(&window), widget_(&widget), window_(window) {
    connect(&window_, &QWindow::windowStateChanged, this, &Guard::StateChanged);
    widget.installEventFilter(this);
    restoreTimer_.setSingleShot(true);
    connect(&restoreTimer_, &QTimer::timeout, this, &Guard::GiveBackLimits);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The compositor has let go of the maximised size: the window is its own size again.
    if (watched == widget_ && event->type() == QEvent::Resize && relaxed_ &&
        !(window_.windowStates() & kTooBig) && widget_->size() == fixedSize_) {
      GiveBackLimits();
    }
    return false;
  }

 private:
  void StateChanged(Qt::WindowState state) {
    if (widget_ == nullptr || !(state & kTooBig) || (!relaxed_ && !HasFixedSize(*widget_))) {
      return;
    }
    if (OnWayland() && !relaxed_) {
      // The maximised state is not ours to refuse: the compositor will configure it, and a
      // surface of any other size than the one it names is a protocol error.
      fixedSize_ = widget_->size();
      relaxed_ = true;
      window_.setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
    // Back to normal at once, outside of the state change that is being reported.
    QTimer::singleShot(0, this, [this] {
      window_.setWindowStates(window_.windowStates() & ~kTooBig);
      if (relaxed_) {
        // A compositor that drops the maximised state unseen never resizes the window; its limits
        // come back in any case once every answer to the requests has long arrived.
        restoreTimer_.start(1000);
      }
    });
  }

  void GiveBackLimits() {
    restoreTimer_.stop();
    if (!relaxed_ || widget_ == nullptr) {
      return;
    }
    relaxed_ = false;
    window_.setMaximumSize(widget_->maximumSize());
    if (widget_->size() != fixedSize_) {
      widget_->resize(fixedSize_);
    }
  }

  QPointer<QWidget> widget_;
  QWindow& window_;
  QTimer restoreTimer_;
  QSize fixedSize_;
  bool relaxed_ = false;
};

// The guard for one window, once.
void GuardFixedSizeWindow(QWidget& window) {
  QWindow* handle = window.windowHandle();
  if (handle == nullptr || handle->property(kGuardedProperty).toBool()) {
    return;
  }
  handle->setProperty(kGuardedProperty, true);
  new Guard(window, *handle);
}

// Puts a guard on every window as it is first shown.
class ShowWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) {
        GuardFixedSizeWindow(*widget);
      }
    }
    return false;
  }
};

}  // namespace

void KeepFixedSizeWindowsUnmaximised() {
  static ShowWatch* watch = nullptr;
  if (watch != nullptr || QCoreApplication::instance() == nullptr) {
    return;
  }
  watch = new ShowWatch;
  watch->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watch);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) {
      GuardFixedSizeWindow(*window);
    }
  }
}

}  // namespace fifteen
