// The error box of the champions file.
#include "forms/forms.h"

#include <QMessageBox>
#include <QString>

namespace fifteen {

void ShowFileError(QWidget* parent, const std::exception& error) {
  QMessageBox::critical(parent, QStringLiteral("Ошибка"), QString::fromUtf8(error.what()));
}

}  // namespace fifteen
