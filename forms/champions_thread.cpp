// The champions file's store on a thread of its own: one call at a time, in the order asked.
#include "forms/champions_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace fifteen {

struct ChampionsThread::Shared {
  using Job = std::function<void(const std::shared_ptr<Shared>&)>;

  std::unique_ptr<ChampionsStorage> store;
  std::mutex mutex;  // guards what follows, up to `owner`
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stop = false;
  bool working = false;
  std::string notices;
  // The windows' thread only: who asked, and how many calls it made so far.
  ChampionsThread* owner = nullptr;
  std::uint64_t calls = 0;
  std::thread worker;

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

struct ChampionsThread::Ahead {
  std::uint64_t ticket = 0;
  ChampionList entries;
  std::exception_ptr error;
};

ChampionsThread::ChampionsThread(std::unique_ptr<ChampionsStorage> store)
    : shared_(std::make_shared<Shared>()), file_(store->File()) {
  shared_->store = std::move(store);
  shared_->owner = this;
  shared_->worker = std::thread(Shared::Work, shared_);
}

ChampionsThread::~ChampionsThread() {
  shared_->owner = nullptr;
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

void ChampionsThread::Run(std::function<void()> job) {
  ++shared_->calls;
  ahead_.reset();
  struct Call {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
  };
  const auto call = std::make_shared<Call>();
  QEventLoop loop;
  shared_->Post([job = std::move(job), call, loop = &loop](const std::shared_ptr<Shared>& self) {
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    self->KeepNotice();
    // The loop waits for `done`, so it is still there to be told.
    QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    {
      const std::lock_guard<std::mutex> lock(call->mutex);
      call->error = error;
      call->done = true;
    }
    call->ended.notify_all();
  });
  // Timers and painting go on; clicks and keys wait until the call has ended.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The loop also ends when the application does; the call is waited for all the same.
  std::unique_lock<std::mutex> lock(call->mutex);
  call->ended.wait(lock, [&call] { return call->done; });
  if (call->error) {
    std::rethrow_exception(call->error);
  }
}

void ChampionsThread::Load(ChampionList& entries) {
  if (ahead_ != nullptr && ahead_->ticket == shared_->calls) {
    const std::shared_ptr<Ahead> read = std::move(ahead_);
    entries = std::move(read->entries);
    if (read->error) {
      std::rethrow_exception(read->error);
    }
    return;
  }
  Run([this, &entries] { shared_->store->Load(entries); });
}

ChampionList ChampionsThread::Update(
    const std::function<ChampionList(ChampionList stored)>& change) {
  ChampionList written;
  Run([this, &written, &change] { written = shared_->store->Update(change); });
  return written;
}

std::string ChampionsThread::TakeNotice() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  return std::exchange(shared_->notices, {});
}

void ChampionsThread::ReadAhead(std::function<void()> done) {
  ahead_.reset();
  auto ahead = std::make_shared<Ahead>();
  ahead->ticket = ++shared_->calls;
  shared_->Post([ahead, done = std::move(done)](const std::shared_ptr<Shared>& self) {
    try {
      self->store->Load(ahead->entries);
    } catch (...) {
      ahead->error = std::current_exception();
    }
    self->KeepNotice();
    {
      const std::lock_guard<std::mutex> lock(self->mutex);
      if (self->stop) {
        return;  // nobody waits for this table any more
      }
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, ahead, done] {
          ChampionsThread* owner = self->owner;
          if (owner == nullptr || self->calls != ahead->ticket) {
            return;  // gone, or a later call reads the file as it is by then
          }
          owner->ahead_ = ahead;
          done();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace fifteen
