// The game's start and the owner of its windows.
#include "forms/start_up.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>

#include <langinfo.h>

#include "forms/error.h"
#include "forms/fixed_size_guard.h"
#include "forms/fonts.h"
#include "forms/game_board.h"
#include "forms/lose_dialog.h"
#include "forms/plain_window.h"
#include "forms/qt_texts.h"
#include "forms/set_up.h"
#include "forms/start_up_pictures.h"
#include "forms/top.h"
#include "forms/wayland_windows.h"
#include "forms/win_dialog.h"
#include "forms/x11_hints.h"

namespace fifteen {

namespace {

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

// Calls `then` on the first turn of the event loop after `window` is first painted.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget& window, std::function<void()> then)
      : window_(window), then_(std::move(then)) {
    window_.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint) {
      window_.removeEventFilter(this);
      // Tied to this watch, so that it does not come after the windows are gone.
      QTimer::singleShot(0, this, then_);
    }
    return false;
  }

 private:
  QWidget& window_;
  std::function<void()> then_;
};

// Qt hands a window's title to Xlib in UTF-8, and Xlib writes it for the window manager
// (WM_NAME) in the encoding of the character locale: in the C locale of a minimal system, where
// no LANG is set, that is Latin-1, and the Russian titles would reach the desktop as UTF-8 bytes
// read as Latin-1 (mojibake in a title bar, a search by name that finds nothing). The game's
// characters are UTF-8 whatever the locale says, so the character locale says so too; numbers,
// dates and messages keep the player's locale.
void UseUtf8Characters() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) {
    return;
  }
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) {
      return;
    }
  }
}

}  // namespace

Forms::Forms() = default;

Forms::~Forms() = default;

TForm1& Forms::Form1() {
  if (form1_ == nullptr) {
    form1_ = std::make_unique<TForm1>(*this);
    firstPaintWatch_ = std::make_unique<FirstPaintWatch>(
        *form1_, [this] { SetStartUpPictures(*form1_->menuBar()); });
  }
  return *form1_;
}

void Forms::BuildUpTo(FormId id) {
  TForm1& main = Form1();
  // A window asking for another while it is being built does not start the building again.
  if (building_) {
    return;
  }
  building_ = true;
  // In their order; each needs at most those before it.
  const FormId order[] = {FormId::Form4, FormId::Form2, FormId::Form6, FormId::Form5,
                          FormId::Form3};
  for (const FormId next : order) {
    if (Built(next) == nullptr) {
      switch (next) {
        case FormId::Form4:
          form4_ = std::make_unique<TForm4>(main.Flow());
          break;
        case FormId::Form2:
          form2_ = std::make_unique<TForm2>(main.Flow());
          break;
        case FormId::Form6:
          form6_ = std::make_unique<TForm6>(main.Flow());
          break;
        case FormId::Form5:
          form5_ = std::make_unique<TForm5>(main.Flow());
          break;
        case FormId::Form3:
          form3_ = std::make_unique<TForm3>(main.Flow());
          break;
        case FormId::Form1:
          break;
      }
      QWidget& window = *Built(next);
      // It keeps the application's icon as its own when it comes to belong to the main window:
      // the icon must be there by then.
      if (!window.testAttribute(Qt::WA_SetWindowIcon)) {
        SetApplicationIcon();
      }
      // The clearing question belongs to the window that asks it, so that a desktop keeps it in
      // front of «Чемпионы»; the others belong to the main window.
      BelongTo(window, next == FormId::Form3 ? static_cast<QWidget&>(*form2_) : main);
      MarkSmallWindowForX11(window);
      if (next == FormId::Form3) {
        KeepInFrontOfItsOwner(window);
      }
    }
    if (next == id) {
      break;
    }
  }
  building_ = false;
}

QWidget* Forms::Built(FormId id) const {
  QWidget* const byName[] = {form1_.get(), form2_.get(), form3_.get(),
                             form4_.get(), form5_.get(), form6_.get()};
  return byName[static_cast<std::size_t>(id)];
}

bool Forms::IsBuilt(FormId id) const {
  return Built(id) != nullptr;
}

TForm2& Forms::Form2() {
  BuildUpTo(FormId::Form2);
  return *form2_;
}

TForm3& Forms::Form3() {
  BuildUpTo(FormId::Form3);
  return *form3_;
}

TForm4& Forms::Form4() {
  BuildUpTo(FormId::Form4);
  return *form4_;
}

TForm5& Forms::Form5() {
  BuildUpTo(FormId::Form5);
  return *form5_;
}

TForm6& Forms::Form6() {
  BuildUpTo(FormId::Form6);
  return *form6_;
}

QWidget* Forms::Find(FormId id) {
  if (id == FormId::Form1) {
    return &Form1();
  }
  BuildUpTo(id);
  return Built(id);
}

std::unique_ptr<Forms> SetUpGame() {
  // After QApplication, which has set the locale from the environment.
  UseUtf8Characters();
  QApplication::setQuitOnLastWindowClosed(false);
  DeferStartUpPictures();
  // The launcher's id: Wayland's app id, by which the desktop finds the game's launcher and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(FIFTEEN_APP_ID));
  InstallFontSubstitutes();
  InstallRussianQtTexts();
  QAccessible::installFactory(WindowRole);  // once; a second install is ignored
  KeepFixedSizeWindowsUnmaximised();
  return std::make_unique<Forms>();
}

}  // namespace fifteen
