// Reading and writing toppop.res so that no failure, no kill and no second copy of the game can
// lose a champion, and nothing but the champions file is ever written.
#include "champions/store.h"

#include <cerrno>
#include <optional>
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

}  // namespace

ChampionsStore::ChampionsStore(std::filesystem::path file) : file_(std::move(file)) {}

void ChampionsStore::Load(ChampionList& entries) {
  for (int round = 1;; ++round) {
    entries.clear();
    const Locked locked = store_detail::OpenLocked(file_, false);
    ChampionsReader reader;
    const bool read = ReadTable(locked, reader);
    const int err = errno;
    entries = reader.TakeEntries();  // on a failure, the whole pairs before it
    if (read) {
      return;
    }
    if (!StaleAgain(err, round)) {
      throw ChampionsError(Failure(Step::Read, file_, store_text::Cause(err)));
    }
  }
}

ChampionList ChampionsStore::Update(
    const std::function<ChampionList(ChampionList onDisk)>& change) {
  for (int round = 1;; ++round) {
    Locked locked = store_detail::OpenLocked(file_, true);
    ChampionsReader reader;
    if (!ReadTable(locked, reader)) {
      const int err = errno;
      if (StaleAgain(err, round)) {
        continue;
      }
      // What could not be read must not be written over.
      throw ChampionsError(Failure(Step::Read, file_, store_text::Cause(err),
                                   store_text::kNothingWrittenOverUnread));
    }
    ChampionList entries = change(reader.TakeEntries());
    const std::string content = FormatChampions(entries);
    const store_detail::LockKind lock = locked.lock;

    // In a folder others may write, the file under the name may be anyone's: a second name of
    // it (a hard link planted there) or a file of another user is never written into.
    const struct stat& info = locked.info;
    struct stat folder {};
    if (sys::fstat(locked.place.dir.Get(), &folder) != 0) {
      throw ChampionsError(Failure(Step::Save, file_, store_text::Cause(errno), Kept(locked)));
    }
    const bool shared = store_detail::SharedFolder(folder);
    if (shared && info.st_nlink > 1) {
      throw ChampionsError(Failure(
          Step::Save, file_, store_text::SeveralNamesInShared(locked.place.dirPath), Kept(locked)));
    }
    // Another name of the same file would keep the old table if this one got a new file.
    std::optional<std::string> refusal =
        info.st_nlink > 1
            ? std::optional<std::string>(Failure(Step::Save, file_, store_text::SeveralNames()))
            : store_detail::ReplaceWhole(file_, locked, content);
    if (refusal && shared && info.st_uid != sys::geteuid() && info.st_uid != folder.st_uid) {
      throw ChampionsError(Failure(
          Step::Save, file_, store_text::ForeignFileInShared(locked.place.dirPath), Kept(locked)));
    }
    if (refusal && store_detail::RewriteInPlace(file_, locked, content, *refusal) &&
        !toldLongInPlace_) {
      toldLongInPlace_ = true;
      notice_ = store_text::RewrittenInPlaceLong(file_, store_detail::kWholeWriteBytes);
    }
    if (lock == store_detail::LockKind::Flock ||
        lock == store_detail::LockKind::OpenFileDescription) {
      return entries;
    }
    if (lock == store_detail::LockKind::OthersHold && !toldOthersHold_) {
      toldOthersHold_ = true;
      notice_ = store_text::OthersHoldTheLock(file_);
    } else if (lock == store_detail::LockKind::None && !toldNoLock_) {
      toldNoLock_ = true;
      notice_ = store_text::NoLockWorks(file_);
    }
    // Nothing kept another copy from writing at the same moment: the save holds only if the
    // file reads as what was written.
    ChampionList now;
    Load(now);
    if (now == entries || round == kUnlockedRounds) {
      return entries;
    }
  }
}

std::string ChampionsStore::TakeNotice() {
  return std::exchange(notice_, {});
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen
