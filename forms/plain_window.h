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

namespace fifteen {

// The player leaves these windows only through their own buttons.
inline void SetUpPlainWindow(QWidget& window, const QString& title, int width, int height) {
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window.setWindowTitle(title);
  window.setFixedSize(width, height);
}

// A small window belongs to the main window, as a program's secondary windows do on a desktop:
// a dialog of its owner, kept in front of it and on its task-bar entry, still not modal (the
// owner stays usable). It stays where it was put; it still shows while its owner is hidden.
inline void BelongTo(QWidget& window, QWidget& owner) {
  const QPoint place = window.pos();
  // A window without an icon of its own would take its owner's; it keeps the one it shows.
  window.setWindowIcon(window.windowIcon());
  window.setParent(&owner, (window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  window.move(place);
}

// A desktop's request to close a window (its close command, Alt+F4) is refused; the game's own
// hide() still closes it.
inline void RefuseDesktopClose(QCloseEvent& event) {
  if (event.spontaneous()) {
    event.ignore();
  } else {
    event.accept();
  }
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
// appears in front and becomes the active window; one already open is brought forward too.
inline void BringForward(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

// Opening a window as the logic asks for it: a hidden one appears in front, active; one
// already open is left where it is, behind whatever covers it.
inline void OpenIfHidden(QWidget* window) {
  if (window != nullptr && !window->isVisible()) {
    BringForward(window);
  }
}

}  // namespace fifteen
