// What the six windows share: controls at fixed places under their names, fonts given by their
// Windows names, the plain title bar of the small windows, and the two ways the game opens a
// window.
#pragma once

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include "forms/fonts.h"
#include "forms/wayland_windows.h"

namespace fifteen {

// The player leaves these windows only through their own buttons.
inline void SetUpPlainWindow(QWidget& window, const QString& title, int width, int height) {
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window.setWindowTitle(title);
  window.setFixedSize(width, height);
}

// A small window belongs to a window of the game, as a program's secondary windows do on a
// desktop: a dialog of its owner, kept in front of it, still not modal (the owner stays usable).
// It stays where it was put; it still shows while its owner is hidden.
inline void BelongTo(QWidget& window, QWidget& owner) {
  const QPoint place = window.pos();
  // A window without an icon of its own would take its owner's; it keeps the one it shows.
  window.setWindowIcon(window.windowIcon());
  window.setParent(&owner, (window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  window.move(place);
}

// A request to close a small window comes from the desktop, never from the game, which only hides
// its windows: it is refused. X11 delivers the window manager's close as a spontaneous event, a
// Wayland compositor's close reaches the window as a plain close(): both are refused alike.
inline void RefuseDesktopClose(QCloseEvent& event) {
  event.ignore();
}

inline void CenterOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window.move(area.x() + (area.width() - window.width()) / 2,
                area.y() + (area.height() - window.height()) / 2);
  }
}

// A control at its place in the client area, under its design name.
inline void Place(QWidget* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
}

// A font by its Windows name and character height in pixels, asked for by the installed family
// that fonts.h maps the name to.
inline QFont PixelFont(const char* family, int pixels, bool bold = false) {
  QFont font(InstalledFamily(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The stand-in for Comic Sans MS runs wider than the original, so a caption that filled its
// fixed-size label would lose its ends; it is narrowed instead, keeping its height.
inline void CondenseToFit(QLabel& label) {
  QFont font = label.font();
  const int advance = QFontMetrics(font).horizontalAdvance(label.text());
  if (advance <= label.width() || advance == 0) {
    return;
  }
  font.setStretch(100 * label.width() / advance);
  label.setFont(font);
}

inline void SetTextColor(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget.setPalette(palette);
}

// Opening a window as the game's own commands do ("Закрыть", "ОК", "Запомнить"): a hidden one
// appears in front and becomes the active window; one already open is brought forward too, and a
// minimised one is restored first (the player would otherwise wait for a window that never shows).
// On Wayland, where no program raises its own windows and a compositor minimises or hides one
// without telling, ReachOnWayland does it.
inline void BringForward(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  if (window->isMinimized()) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  }
  if (window->isVisible() && OnWayland()) {
    ReachOnWayland(*window);
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

// Opening a window as the logic asks for it: a hidden or minimised one appears in front, active;
// one already open on the screen is left where it is, behind whatever covers it. On Wayland,
// where Qt takes a window the compositor minimised or hid for open, and the game cannot tell,
// it is brought forward as by BringForward.
inline void OpenIfHidden(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  if (!window->isVisible() || window->isMinimized()) {
    BringForward(window);
  } else if (OnWayland()) {
    ReachOnWayland(*window);
  }
}

}  // namespace fifteen
