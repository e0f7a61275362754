// A game whose display goes away under it, in a process of its own: Qt leaves through exit(), as
// its X platform does when the server's connection breaks. The result whose save failed is tried
// once more on the way out and, when it is lost after all, named on the standard error.
//   display_gone saved|lost
// Prints "stored N" (the results in the file at the very end) after what the game says.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fixtures/fake_store.h"
#include "fixtures/form_table.h"
#include "forms/game_board.h"
#include "forms/session_end.h"
#include "forms/start_up.h"

namespace {

fifteen::testing::FakeStore* store = nullptr;

void PrintStored() {
  std::printf("stored %zu\n", store->stored.Get().size());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool lost = argc > 1 && std::string(argv[1]) == "lost";
  QApplication app(argc, argv);
  const std::unique_ptr<fifteen::Forms> unused = fifteen::SetUpGame();
  auto made = std::make_unique<fifteen::testing::FakeStore>();
  store = made.get();
  fifteen::testing::FormTable none;
  // Not destroyed: exit() leaves the windows as they are, and so does the display's end.
  auto* form = new fifteen::TForm1(none, std::move(made));
  std::atexit(PrintStored);  // runs after the game's own handler, registered later
  const std::unique_ptr<QObject> session = fifteen::EndWithTheSession(*form);
  form->show();
  while (store->loads == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  store->refuseUpdates = 1;
  form->ChampionTable().PendingResult() = "01:00";
  form->ChampionTable().SetNewChampionName("Оля");
  if (!form->ChampionTable().RecordChampion().outcome.Failed()) {
    std::puts("the first save did not fail");
    return 2;
  }
  store->refuseUpdates = lost ? 1 : 0;
  QTimer::singleShot(0, [] { std::exit(1); });
  return QApplication::exec();
}
