// The champions file's store on a thread of its own: one call at a time, in the order asked.
#include "forms/champions_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "forms/forms.h"

namespace fifteen {

struct ChampionsThread::Shared {
  using Job = std::function<void(const std::shared_ptr<Shared>&)>;

  std::unique_ptr<ChampionsStorage> store;
  // Guards what follows, up to `worker`, and every Call's fields: whatever the store's thread
  // hands to the windows' thread passes under it.
  std::mutex mutex;
  std::condition_variable wake;   // a job is there, or the thread is to stop
  std::condition_variable ended;  // a call has ended
  std::deque<Job> jobs;
  bool stop = false;
  bool working = false;
  std::string notices;
  std::thread worker;
  // Counts the calls ended, for the windows' event loop to see. Nothing but this count goes
  // through it: what a call hands over is read under `mutex`, never carried by an event.
  const int endedFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  ~Shared() {
    if (endedFd >= 0) {
      ::close(endedFd);
    }
  }

  // On the store's thread: wakes the windows' thread, if it listens.
  void TellEnded() {
    ended.notify_all();
    const std::uint64_t one = 1;
    if (endedFd >= 0 && ::write(endedFd, &one, sizeof one) < 0) {
      // A full counter wakes the windows all the same.
    }
  }

  // On the store's thread, right after a call: what the store has to tell waits for the game.
  void KeepNotice() {
    std::string notice = store->TakeNotice();
    if (notice.empty()) {
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    notices += (notices.empty() ? "" : "\n\n") + notice;
  }

  static void Work(const std::shared_ptr<Shared>& self) {
    std::unique_lock<std::mutex> lock(self->mutex);
    for (;;) {
      self->wake.wait(lock, [&self] { return self->stop || !self->jobs.empty(); });
      if (self->stop) {
        return;
      }
      Job job = std::move(self->jobs.front());
      self->jobs.pop_front();
      self->working = true;
      lock.unlock();
      job(self);
      job = nullptr;
      lock.lock();
      self->working = false;
    }
  }

  void Post(Job job) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }
};

// One call on the store. Its fields are read and written under Shared::mutex, but `ticket`,
// which only the windows' thread uses.
struct ChampionsThread::Call {
  bool done = false;
  bool abandoned = false;    // the windows gave it up: its result goes nowhere
  bool changed = false;      // an update handed the stored table to its change: a write may follow
  StoreResult result;        // what was read, or what was stored
  std::uint64_t ticket = 0;  // the windows' count of calls when it began
};

// The event loop the windows' thread waits for one call in.
struct ChampionsThread::Waiting {
  std::shared_ptr<Call> call;
  QEventLoop loop;
};

namespace {

// Thrown from an update's change that the windows gave up before it ran: the store's call ends
// without writing, and its result goes nowhere.
struct GivenUp {};

std::string FullPath(const std::filesystem::path& file) {
  std::error_code failed;
  const std::filesystem::path full = std::filesystem::absolute(file, failed);
  return (failed ? file : full).string();
}

}  // namespace

ChampionsThread::ChampionsThread(std::unique_ptr<ChampionsStorage> store,
                                 std::chrono::milliseconds patience)
    : shared_(std::make_shared<Shared>()), patience_(patience), file_(store->File()) {
  shared_->store = std::move(store);
  if (QCoreApplication::instance() != nullptr && shared_->endedFd >= 0) {
    ended_ = std::make_unique<QSocketNotifier>(shared_->endedFd, QSocketNotifier::Read);
    QObject::connect(ended_.get(), &QSocketNotifier::activated, [this] {
      std::uint64_t count = 0;
      if (::read(shared_->endedFd, &count, sizeof count) == sizeof count) {
        CallEnded();
      }
    });
  }
  shared_->worker = std::thread(Shared::Work, shared_);
}

ChampionsThread::~ChampionsThread() {
  ended_.reset();
  bool working = false;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->jobs.clear();
    working = shared_->working;
  }
  shared_->wake.notify_all();
  if (working) {
    shared_->worker.detach();
  } else {
    shared_->worker.join();
  }
}

const std::filesystem::path& ChampionsThread::File() const {
  return file_;
}

std::shared_ptr<ChampionsThread::Call> ChampionsThread::Begin(Work work) {
  auto call = std::make_shared<Call>();
  call->ticket = ++calls_;
  shared_->Post([call, work = std::move(work)](const std::shared_ptr<Shared>& self) {
    StoreResult result;
    try {
      result = work(*self->store, *self, *call);
    } catch (const std::logic_error&) {
      // A slip of the code's own, not of the file: its text is not for the player.
      result = {{}, ChampionsOutcome::GameFault()};
    } catch (const std::exception& e) {
      result = {{}, ChampionsOutcome::FileError(e.what())};
    }
    self->KeepNotice();
    {
      const std::lock_guard<std::mutex> lock(self->mutex);
      call->result = std::move(result);
      call->done = true;
    }
    self->TellEnded();
  });
  return call;
}

bool ChampionsThread::Wait(const std::shared_ptr<Call>& call) {
  const auto deadline = std::chrono::steady_clock::now() + patience_;
  const auto ended = [this, &call] {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return call->done;
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!withoutWindows_ && app != nullptr && QThread::currentThread() == app->thread()) {
    Waiting waiting;
    waiting.call = call;
    Waiting* const outer = std::exchange(waiting_, &waiting);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &waiting.loop, &QEventLoop::quit);
    while (!ended()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        break;
      }
      bound.start(left);
      // Timers and painting go on; clicks and keys stay in the window system's queue until
      // the call has ended. Quit by CallEnded or by the bound; a loop that will not run (the
      // application is ending) leaves the rest of the wait to the condition below.
      if (waiting.loop.exec(QEventLoop::ExcludeUserInputEvents) != 0) {
        break;
      }
    }
    waiting_ = outer;
  }
  bool done = false;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    done = shared_->ended.wait_until(lock, deadline, [&call] { return call->done; });
  }
  // Ended or given up, the table is free once the caller has returned.
  TellTableWaiters();
  return done;
}

StoreResult ChampionsThread::Finish(const std::shared_ptr<Call>& call, bool update) {
  const bool ended = Wait(call);
  bool changed = false;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (ended || call->done) {  // it may have ended just now: its result is taken after all
      return std::move(call->result);
    }
    call->abandoned = true;
    changed = call->changed;
  }
  const long seconds = static_cast<long>((patience_.count() + 999) / 1000);
  std::string text = "Файл чемпионов " + FullPath(file_) + " не ответил за " +
                     std::to_string(seconds) +
                     " с: не отвечает диск или сетевая папка, где он лежит. Игра больше не "
                     "ждёт его";
  if (!update) {
    text += ", таблица осталась такой, как была.";
  } else if (changed) {
    text += "; запись в файл уже началась и, может быть, ещё закончится.";
  } else {
    text += "; файл не изменён.";
  }
  return {{}, ChampionsOutcome::FileError(std::move(text))};
}

StoreResult ChampionsThread::Load() {
  std::shared_ptr<Call> call;
  const auto underWay = [this](const std::shared_ptr<Call>& read) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return !read->done;
  };
  // The read begun ahead, and nothing came after it: the Load its continuation makes, or one
  // made while it still waits (for the lock, say), which would otherwise wait as long again
  // after it. A read that has ended already is not taken: the file may have changed since.
  if (ahead_ != nullptr && ahead_->ticket == calls_ && (delivering_ || underWay(ahead_))) {
    call = std::exchange(ahead_, nullptr);
    aheadDone_ = nullptr;
  } else {
    ahead_ = nullptr;
    aheadDone_ = nullptr;
    call = Begin([](ChampionsStorage& store, Shared&, Call&) { return store.Load(); });
  }
  return Finish(call, false);
}

StoreResult ChampionsThread::Update(
    const std::function<ChampionList(ChampionList stored)>& change) {
  ahead_ = nullptr;
  aheadDone_ = nullptr;
  const std::shared_ptr<Call> call =
      Begin([change](ChampionsStorage& store, Shared& shared, Call& self) -> StoreResult {
        try {
          return store.Update([&](ChampionList stored) {
            // Under the lock, so that the windows either give the call up before the change is
            // made, and it never is, or after, and know that a write may follow.
            const std::lock_guard<std::mutex> lock(shared.mutex);
            if (self.abandoned) {
              throw GivenUp{};
            }
            self.changed = true;
            return change(std::move(stored));
          });
        } catch (const GivenUp&) {
          return {};  // nobody reads it
        }
      });
  return Finish(call, true);
}

std::string ChampionsThread::TakeNotice() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  return std::exchange(shared_->notices, {});
}

void ChampionsThread::ReadAhead(std::function<void()> done) {
  ahead_ = Begin([](ChampionsStorage& store, Shared&, Call&) { return store.Load(); });
  aheadDone_ = std::move(done);
}

void ChampionsThread::WaitWithoutWindows() {
  withoutWindows_ = true;
}

void ChampionsThread::CallEnded() {
  const auto ended = [this](const std::shared_ptr<Call>& call) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return call->done;
  };
  if (waiting_ != nullptr && ended(waiting_->call)) {
    waiting_->loop.quit();
  }
  // The read begun ahead, unless a call came after it or a Load waits for it already.
  if (ahead_ != nullptr && aheadDone_ && ahead_->ticket == calls_ &&
      (waiting_ == nullptr || waiting_->call != ahead_) && ended(ahead_)) {
    const std::function<void()> done = std::exchange(aheadDone_, nullptr);
    delivering_ = true;
    done();
    delivering_ = false;
  }
  TellTableWaiters();
}

}  // namespace fifteen
