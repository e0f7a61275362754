// The registry of the six windows.
#include "forms/forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace fifteen {

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;

namespace {
std::array<QWidget*, 6> forms{};
std::function<void()> hiddenFormsMaker;

// A screen reader would take the five small windows, plain widgets to Qt, for mere panes: they
// are dialogs, each left only through its own buttons. The main window is a window already.
QAccessibleInterface* WindowRole(const QString& className, QObject* object) {
  static const QString dialogs[] = {
      QStringLiteral("fifteen::TForm2"), QStringLiteral("fifteen::TForm3"),
      QStringLiteral("fifteen::TForm4"), QStringLiteral("fifteen::TForm5"),
      QStringLiteral("fifteen::TForm6")};
  for (const QString& dialog : dialogs) {
    if (className == dialog && object->isWidgetType()) {
      return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
  }
  return nullptr;
}

}  // namespace

void RegisterForm(FormId id, QWidget* form) {
  forms[static_cast<std::size_t>(id)] = form;
  QAccessible::installFactory(WindowRole);  // once; a second install is ignored
}

QWidget* FindForm(FormId id) {
  if (forms[static_cast<std::size_t>(id)] == nullptr && id != FormId::Form1) {
    MakeHiddenForms();
  }
  return forms[static_cast<std::size_t>(id)];
}

void SetHiddenFormsMaker(std::function<void()> maker) {
  hiddenFormsMaker = std::move(maker);
}

void MakeHiddenForms() {
  // Taken out first, so that a window asking for another while it is being built does not
  // start the building again.
  std::function<void()> maker = std::move(hiddenFormsMaker);
  hiddenFormsMaker = nullptr;
  if (maker) {
    maker();
  }
}

void ShowFileError(QWidget* parent, const std::exception& error) {
  QMessageBox::critical(parent, QStringLiteral("Ошибка"), QString::fromUtf8(error.what()));
}

}  // namespace fifteen
