#include "forms/start_up_pictures.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include "forms/window_icons.h"

namespace fifteen {

namespace {

// The style the application would have, without the overflow arrow until the first paint.
class StartUpStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (deferring_ && icon == SP_ToolBarHorizontalExtensionButton) {
      return {};
    }
    return QProxyStyle::standardIcon(icon, option, widget);
  }

  void StopDeferring() { deferring_ = false; }

 private:
  bool deferring_ = true;
};

// Sets the application's icon as the first window that shows it is about to appear: the window
// system then gets the icon before the window is mapped.
class IconOnFirstUse : public QObject {
 public:
  explicit IconOnFirstUse(QObject* application) : QObject(application) {}

  void Arm() {
    if (!armed_) {
      armed_ = true;
      QApplication::instance()->installEventFilter(this);
    }
  }

  void Disarm() {
    if (armed_) {
      armed_ = false;
      QApplication::instance()->removeEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
      return false;
    }
    const auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || widget->testAttribute(Qt::WA_SetWindowIcon) ||
        (type != Qt::Window && type != Qt::Dialog)) {
      return false;  // a menu, a list or a tip, or a window with an icon of its own
    }
    SetApplicationIcon();
    return false;
  }

 private:
  bool armed_ = false;
};

QPointer<IconOnFirstUse> iconWatch;

}  // namespace

void DeferStartUpPictures() {
  if (dynamic_cast<StartUpStyle*>(QApplication::style()) == nullptr) {
    const QString name = QApplication::style()->name();
    if (!name.isEmpty()) {
      // A new instance of the same style, by its name: the application deletes the old one.
      QApplication::setStyle(new StartUpStyle(name));
    }
  }
  if (QApplication::windowIcon().isNull()) {
    if (iconWatch == nullptr) {
      iconWatch = new IconOnFirstUse(QApplication::instance());
    }
    iconWatch->Arm();
  }
}

void SetApplicationIcon() {
  if (iconWatch != nullptr) {
    iconWatch->Disarm();
  }
  if (QApplication::windowIcon().isNull()) {
    QApplication::setWindowIcon(ApplicationIcon());
  }
}

void SetStartUpPictures(QMenuBar& menuBar) {
  auto* style = dynamic_cast<StartUpStyle*>(QApplication::style());
  if (style == nullptr) {
    return;
  }
  style->StopDeferring();
  // The button the menu bar shows when its menus do not fit, with the arrow its own constructor
  // would have given it.
  if (auto* overflow = menuBar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"),
                                                       Qt::FindDirectChildrenOnly)) {
    overflow->setIcon(overflow->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton,
                                                      nullptr, &menuBar));
  }
}

}  // namespace fifteen
