// Font substitutes: every font the windows name maps to one installed with the game.
#include "forms/fonts.h"

#include <QFont>
#include <cstring>

namespace fifteen {

namespace {

struct Substitute {
  const char* windowsName;
  const char* family;
};

// Comic Neue, the usual stand-in for Comic Sans MS, has no Cyrillic, and Qt would mix two fonts
// in one word.
constexpr Substitute kSubstitutes[] = {
    {"Times New Roman Cyr", "Liberation Serif"},
    {"System", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Comic Sans MS", "Comfortaa"},
};

}  // namespace

void InstallFontSubstitutes() {
  for (const Substitute& s : kSubstitutes) {
    QFont::insertSubstitution(QString::fromLatin1(s.windowsName), QString::fromLatin1(s.family));
  }
}

QString InstalledFamily(const char* windowsName) {
  for (const Substitute& s : kSubstitutes) {
    if (std::strcmp(s.windowsName, windowsName) == 0) {
      return QString::fromLatin1(s.family);
    }
  }
  return QString::fromLatin1(windowsName);
}

}  // namespace fifteen
