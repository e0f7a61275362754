// The toolkit's own texts in Russian, whatever the player's locale: the game speaks Russian.
#include "forms/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace fifteen {

bool InstallRussianQtTexts() {
  static QTranslator* translator = nullptr;
  if (translator != nullptr) {
    return true;
  }
  auto* candidate = new QTranslator(QCoreApplication::instance());
  if (!candidate->load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete candidate;
    return false;
  }
  QCoreApplication::installTranslator(candidate);
  translator = candidate;
  return true;
}

}  // namespace fifteen
