// The windows' icons.
#include "forms/window_icons.h"

#include <QPixmap>
#include <QSize>
#include <QString>

// The resource lives in a static library: nothing else would pull it into the program.
static void InitApplicationIconResource() {
  Q_INIT_RESOURCE(application_icon);
}

namespace fifteen {

QIcon PixelArtIcon(const char* const* xpm) {
  const QPixmap picture(xpm);
  QIcon icon(picture);
  icon.addPixmap(picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  return icon;
}

QIcon ApplicationIcon() {
  // The very files the launcher installs (data/icons), compiled in, so that the two cannot
  // drift apart. Smaller and in-between sizes are scaled down from the next larger one.
  InitApplicationIconResource();
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/fifteen-48.png"), QSize(48, 48));
  icon.addFile(QStringLiteral(":/icons/fifteen-256.png"), QSize(256, 256));
  return icon;
}

}  // namespace fifteen
