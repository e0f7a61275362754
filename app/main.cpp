// The game's entry: creates the six windows once, in their order, and runs the message loop
// until the main window is closed or "Выход" is chosen.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <memory>

#include "forms/error.h"
#include "forms/fonts.h"
#include "forms/forms.h"
#include "forms/game_board.h"
#include "forms/lose_dialog.h"
#include "forms/qt_texts.h"
#include "forms/set_up.h"
#include "forms/top.h"
#include "forms/win_dialog.h"
#include "forms/window_icons.h"

namespace {
// Builds the hidden windows on the first turn of the event loop after the main window's first
// paint.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(QWidget& window) : window_(window) { window_.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint) {
      window_.removeEventFilter(this);
      QTimer::singleShot(0, [] { fifteen::MakeHiddenForms(); });
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The game ends with its main window only, never because the last window was closed (the
  // main window is hidden while a champion's name is asked for).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(fifteen::ApplicationIcon());
  fifteen::InstallFontSubstitutes();
  fifteen::InstallRussianQtTexts();

  fifteen::TForm1 form1;
  // The other five windows start hidden. They are built right after the board is first painted,
  // so the player sees the game sooner; a command that needs one of them earlier builds them
  // at once. Either way they are built in their order: Form4, Form2, Form6, Form5, Form3.
  std::unique_ptr<fifteen::TForm4> form4;
  std::unique_ptr<fifteen::TForm2> form2;
  std::unique_ptr<fifteen::TForm6> form6;
  std::unique_ptr<fifteen::TForm5> form5;
  std::unique_ptr<fifteen::TForm3> form3;
  fifteen::SetHiddenFormsMaker([&] {
    form4 = std::make_unique<fifteen::TForm4>();
    form2 = std::make_unique<fifteen::TForm2>(form1.ChampionTable());
    form6 = std::make_unique<fifteen::TForm6>(form1.ChampionTable(), form1);
    form5 = std::make_unique<fifteen::TForm5>();
    form3 = std::make_unique<fifteen::TForm3>(form1.ChampionTable());
  });
  FirstPaintWatch watch(form1);

  form1.show();
  const int status = QApplication::exec();
  fifteen::SetHiddenFormsMaker(nullptr);
  return status;
}
