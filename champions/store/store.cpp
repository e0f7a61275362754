// Reading and writing toppop.res so that no failure, no kill and no second copy of the game can
// lose a champion, and nothing but the champions file is ever written.
#include "champions/store.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "champions/store/messages.h"
#include "champions/store/open.h"
#include "champions/store/sys.h"
#include "champions/store/write.h"

namespace fifteen {
FIFTEEN_STORE_BUILD_BEGIN

namespace {

using store_detail::Locked;
using store_text::Failure;
using store_text::Step;

// How often a save made where no lock works is made again when another copy wrote over it.
constexpr int kUnlockedRounds = 5;

// The table in the locked file, read up to the size it had when it was locked: a file that
// keeps growing still ends. False with errno set on a failure of reading.
bool ReadTable(const Locked& locked, ChampionsReader& reader) {
  const auto size = static_cast<std::uint64_t>(locked.info.st_size);
  const bool read = store_detail::ReadUpTo(
      locked.fd.Get(), size, [&reader](std::string_view bytes) { return reader.Feed(bytes); });
  if (read && !reader.Ended()) {
    reader.Finish();
  }
  return read;
}

// Whether a read that failed is to be made again: on a network file system another machine's
// save replaced the file under its open descriptor (ESTALE), and the name now leads to the new
// one. A few rounds, so that a file system that answers so forever still ends.
bool StaleAgain(int err, int round) {
  return err == ESTALE && round < store_detail::kStaleRounds;
}

const char* Kept(const Locked& locked) {
  return locked.created ? store_text::kNothingWritten : store_text::kOldFileKept;
}

using store_detail::Notes;

void LoadFile(const std::filesystem::path& file, ChampionList& entries) {
  for (int round = 1;; ++round) {
    entries.clear();
    const Locked locked = store_detail::OpenLocked(file, false);
    ChampionsReader reader;
    const bool read = ReadTable(locked, reader);
    const int err = errno;
    entries = reader.TakeEntries();  // on a failure, the whole pairs before it
    if (read) {
      return;
    }
    if (!StaleAgain(err, round)) {
      throw ChampionsError(Failure(Step::Read, file, store_text::Cause(err)));
    }
  }
}

ChampionList UpdateFile(const std::filesystem::path& file,
                        const std::function<ChampionList(ChampionList onDisk)>& change,
                        Notes& notes) {
  for (int round = 1;; ++round) {
    Locked locked = store_detail::OpenLocked(file, true);
    ChampionsReader reader;
    if (!ReadTable(locked, reader)) {
      const int err = errno;
      if (StaleAgain(err, round)) {
        continue;
      }
      // What could not be read must not be written over.
      throw ChampionsError(
          Failure(Step::Read, file, store_text::Cause(err), store_text::kNothingWrittenOverUnread));
    }
    ChampionList entries = change(reader.TakeEntries());
    const std::string content = FormatChampions(entries);
    const store_detail::LockKind lock = locked.lock;

    // In a folder others may write, the file under the name may be anyone's: a second name of
    // it (a hard link planted there) or a file of another user is never written into.
    const struct stat& info = locked.info;
    struct stat folder {};
    if (sys::fstat(locked.place.dir.Get(), &folder) != 0) {
      throw ChampionsError(Failure(Step::Save, file, store_text::Cause(errno), Kept(locked)));
    }
    const bool shared = store_detail::SharedFolder(folder);
    if (shared && info.st_nlink > 1) {
      throw ChampionsError(Failure(
          Step::Save, file, store_text::SeveralNamesInShared(locked.place.dirPath), Kept(locked)));
    }
    // Another name of the same file would keep the old table if this one got a new file.
    std::optional<std::string> refusal =
        info.st_nlink > 1
            ? std::optional<std::string>(Failure(Step::Save, file, store_text::SeveralNames()))
            : store_detail::ReplaceWhole(file, locked, content);
    if (refusal && shared && info.st_uid != sys::geteuid() && info.st_uid != folder.st_uid) {
      throw ChampionsError(Failure(
          Step::Save, file, store_text::ForeignFileInShared(locked.place.dirPath), Kept(locked)));
    }
    if (refusal && store_detail::RewriteInPlace(file, locked, content, *refusal)) {
      notes.longInPlace = true;
    }
    if (lock == store_detail::LockKind::Flock ||
        lock == store_detail::LockKind::OpenFileDescription) {
      return entries;
    }
    (lock == store_detail::LockKind::OthersHold ? notes.othersHold : notes.noLock) = true;
    // Nothing kept another copy from writing at the same moment: the save holds only if the
    // file reads as what was written.
    ChampionList now;
    LoadFile(file, now);
    if (now == entries || round == kUnlockedRounds) {
      return entries;
    }
  }
}

// A call of the store, made on a thread of its own, so that a file system that stops answering
// (a dead network share) cannot keep the caller waiting past the patience: the caller is then
// told, and the thread is left to end when the file system answers, touching nothing of the
// caller's any more. What the thread makes is handed over only while the caller still waits.
class BoundedCall {
 public:
  // Runs `body` and waits for it; false if the patience ran out first (then `body` may still be
  // running, and may still write the file). An error of `body` is thrown on.
  static bool Run(std::function<void(BoundedCall& call)> body) {
    auto call = std::make_shared<BoundedCall>();
    try {
      std::thread([call, body = std::move(body)] {
        std::exception_ptr error;
        try {
          body(*call);
        } catch (...) {
          error = std::current_exception();
        }
        // Handed over, not shared: the caller's thread is then the last to hold the error, so
        // that it is never freed on this thread while the caller still reads it.
        const std::lock_guard<std::mutex> hold(call->mutex_);
        call->error_ = std::move(error);
        call->done_ = true;
        call->ended_.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return false;  // no thread to be had
    }
    std::unique_lock<std::mutex> hold(call->mutex_);
    if (!call->ended_.wait_for(hold, sys::patience(), [&call] { return call->done_; })) {
      call->abandoned_ = true;
      return false;
    }
    const std::exception_ptr error = std::exchange(call->error_, nullptr);
    hold.unlock();
    if (error) {
      std::rethrow_exception(error);
    }
    return true;
  }

  // Runs `hand` (which reaches the caller's state) only while the caller still waits; throws
  // Abandoned otherwise. The caller that gives up waits for a `hand` under way to end.
  template <typename Hand>
  auto WhileAwaited(Hand hand) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (abandoned_) {
      throw Abandoned{};
    }
    return hand();
  }

  struct Abandoned {};

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool abandoned_ = false;
  std::exception_ptr error_;
};

}  // namespace

ChampionsStore::ChampionsStore(std::filesystem::path file) : file_(std::move(file)) {}

// The file's own errors end where the game calls: each becomes the failure that the call returns.
StoreResult ChampionsStore::Load() {
  ChampionList entries;
  const std::filesystem::path file = file_;
  bool done = false;
  try {
    done = BoundedCall::Run([file, &entries](BoundedCall& call) {
      ChampionList read;
      try {
        LoadFile(file, read);
      } catch (const ChampionsError&) {
        call.WhileAwaited([&] { entries = std::move(read); });  // the pairs before the failure
        throw;
      }
      call.WhileAwaited([&] { entries = std::move(read); });
    });
  } catch (const BoundedCall::Abandoned&) {
  } catch (const ChampionsError& e) {
    return {std::move(entries), ChampionsOutcome::FileError(e.what())};
  }
  if (!done) {
    return {
        {},
        ChampionsOutcome::FileError(Failure(Step::Read, file_, store_text::NoAnswer(Patience())))};
  }
  return {std::move(entries), {}};
}

StoreResult ChampionsStore::Update(const std::function<ChampionList(ChampionList onDisk)>& change) {
  const std::filesystem::path file = file_;
  ChampionList written;
  Notes notes;
  bool done = false;
  try {
    done = BoundedCall::Run([file, &change, &written, &notes](BoundedCall& call) {
      Notes made;
      std::exception_ptr error;
      ChampionList result;
      try {
        result = UpdateFile(
            file,
            [&call, &change](ChampionList onDisk) {
              return call.WhileAwaited([&] { return change(std::move(onDisk)); });
            },
            made);
      } catch (...) {
        error = std::current_exception();
      }
      call.WhileAwaited([&] {
        notes = made;
        written = std::move(result);
      });
      if (error) {
        std::rethrow_exception(error);
      }
    });
  } catch (const BoundedCall::Abandoned&) {
  } catch (const ChampionsError& e) {
    Tell(notes);
    return {{}, ChampionsOutcome::FileError(e.what())};
  }
  if (!done) {
    return {{},
            ChampionsOutcome::FileError(Failure(Step::Save, file_, store_text::NoAnswer(Patience()),
                                                store_text::kMayStillBeWritten))};
  }
  Tell(notes);
  return {std::move(written), {}};
}

long ChampionsStore::Patience() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(sys::patience()).count());
}

void ChampionsStore::Tell(const Notes& notes) {
  if (notes.longInPlace && !toldLongInPlace_) {
    toldLongInPlace_ = true;
    notice_ = store_text::RewrittenInPlaceLong(file_, store_detail::kWholeWriteBytes);
  }
  if (notes.othersHold && !toldOthersHold_) {
    toldOthersHold_ = true;
    notice_ = store_text::OthersHoldTheLock(file_);
  }
  if (notes.noLock && !toldNoLock_) {
    toldNoLock_ = true;
    notice_ = store_text::NoLockWorks(file_);
  }
}

std::string ChampionsStore::TakeNotice() {
  return std::exchange(notice_, {});
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen
