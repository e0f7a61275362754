// What the champions and result windows share: a title bar with no buttons and no system menu
// over a client area of fixed size, fonts given by their Windows names, and "show" as the game
// means it (visible, in front, active).
#pragma once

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

namespace fifteen {

// The player leaves these windows only through their own buttons.
inline void SetUpPlainWindow(QWidget& window, const QString& title, int width, int height) {
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window.setWindowTitle(title);
  window.setFixedSize(width, height);
}

inline void CenterOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window.move(area.x() + (area.width() - window.width()) / 2,
                area.y() + (area.height() - window.height()) / 2);
  }
}

// A font by its Windows name and character height in pixels; fonts.h maps the name to one
// installed with the game.
inline QFont PixelFont(const char* family, int pixels, bool bold = false) {
  QFont font(QString::fromLatin1(family));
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

// Opening a window: a hidden one appears in front and becomes the active window; one already
// open is brought forward.
inline void ShowWindow(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace fifteen
