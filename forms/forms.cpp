// The error box of the champions file, and waiting for the file to be free.
#include "forms/forms.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <string>
#include <utility>

#include "champions/champions.h"

namespace fifteen {

void ShowFileError(QWidget* parent, const std::exception& error) {
  QMessageBox::critical(parent, QStringLiteral("Ошибка"), QString::fromUtf8(error.what()));
}

void ShowFileNotice(QWidget* parent, Champions& table) {
  if (table.Busy()) {
    return;  // told once the call under way has ended
  }
  const std::string notice = table.TakeNotice();
  if (!notice.empty()) {
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), QString::fromStdString(notice));
  }
}

void WhenTableFree(QObject* context, const Champions& table, std::function<void()> then) {
  if (!table.Busy()) {
    then();
    return;
  }
  // A call ends within the lock's patience; looking every 20 ms costs nothing meanwhile.
  QTimer::singleShot(20, context, [context, &table, then = std::move(then)]() mutable {
    WhenTableFree(context, table, std::move(then));
  });
}

}  // namespace fifteen
