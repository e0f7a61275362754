// The error box of the champions file, and the commands held while a call on it waits.
#include "forms/forms.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "champions/champions.h"

namespace fifteen {

void ShowFileError(QWidget* parent, const ChampionsOutcome& failure) {
  const std::string_view text = failure.Text();
  QMessageBox::critical(parent, QStringLiteral("Ошибка"),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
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

namespace {

// The commands held until a call on their table has ended; the windows' thread only.
struct Held {
  QPointer<QObject> context;
  const Champions* table;
  std::function<void()> then;
};

std::vector<Held>& HeldCommands() {
  static std::vector<Held> held;
  return held;
}

}  // namespace

void WhenTableFree(QObject* context, const Champions& table, std::function<void()> then) {
  if (!table.Busy()) {
    then();
    return;
  }
  HeldCommands().push_back({context, &table, std::move(then)});
}

void TellTableWaiters() {
  if (HeldCommands().empty()) {
    return;
  }
  QTimer::singleShot(0, [] {
    // In the order they came; one whose table is busy again waits for that call too.
    std::vector<Held> held = std::exchange(HeldCommands(), {});
    for (Held& command : held) {
      if (command.context == nullptr) {
        continue;
      }
      if (command.table->Busy()) {
        HeldCommands().push_back(std::move(command));
      } else {
        command.then();
      }
    }
  });
}

}  // namespace fifteen
