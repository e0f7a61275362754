// The game's entry: sets the game up, shows its main window and runs the message loop until the
// main window is closed, "Выход" is chosen or the session ends the game.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <memory>
#include <optional>
#include <thread>

#include "app/launch.h"
#include "forms/game_board.h"
#include "forms/session_end.h"
#include "forms/start_up.h"

int main(int argc, char** argv) {
  // --help, --version and a missing display are answered before any window.
  if (const std::optional<int> status = fifteen::Launch(argc, argv)) {
    return *status;
  }
  // fontconfig reads its configuration and its font caches on a helper thread while the toolkit
  // starts. The first text waits for it rather than starting fontconfig a second time beside it.
  std::jthread fontconfig([] { FcInit(); });
  QApplication app(argc, argv);
  fontconfig.join();
  const std::unique_ptr<fifteen::Forms> forms = fifteen::SetUpGame();
  // A logout's signals and the display's end save as «Выход» does.
  const std::unique_ptr<QObject> sessionEnd = fifteen::EndWithTheSession(forms->Form1());
  forms->Form1().show();
  return QApplication::exec();
}
