// Font substitutes: every font the windows name maps to one installed with the game.
#include "forms/fonts.h"

#include <QFont>

namespace fifteen {

void InstallFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("Times New Roman Cyr"),
                            QStringLiteral("Liberation Serif"));
  QFont::insertSubstitution(QStringLiteral("System"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  // Comic Neue, the usual stand-in, has no Cyrillic, and Qt would mix two fonts in one word.
  QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comfortaa"));
}

}  // namespace fifteen
