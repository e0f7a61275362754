// Signals and the display's end reach the game's own end through a pipe and an exit handler.
#include "forms/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>

#include "forms/game_board.h"

namespace fifteen {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

int signalPipe[2] = {-1, -1};
TForm1* ending = nullptr;  // the game an exit from under the windows ends

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe has a signal in it already, which is all the game needs to know.
  if (::write(signalPipe[1], &byte, 1) < 0) {
  }
  errno = saved;
}

void AtExit() {
  if (ending != nullptr) {
    TForm1* const form = std::exchange(ending, nullptr);
    form->EndWithoutDisplay();
  }
}

class SessionWatch final : public QObject {
 public:
  explicit SessionWatch(TForm1& form) : notifier_(signalPipe[0], QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [&form] {
      char bytes[16];
      while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
      }
      form.EndOnSignal();
    });
  }
  ~SessionWatch() override {
    ending = nullptr;
    for (const int number : kEndingSignals) {
      ::signal(number, SIG_DFL);
    }
  }
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

 private:
  QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<QObject> EndWithTheSession(TForm1& form) {
  static const bool once = [] {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      return false;
    }
    std::atexit(AtExit);
    return true;
  }();
  if (!once) {
    return nullptr;  // no pipe: the signals end the game as they always did
  }
  auto watch = std::make_unique<SessionWatch>(form);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kEndingSignals) {
    ::sigaction(number, &action, nullptr);
  }
  ending = &form;
  return watch;
}

}  // namespace fifteen
