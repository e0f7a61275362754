// Resolving the champions file's name, opening it and taking its lock.
#include "champions/store/open.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "champions/error.h"
#include "champions/store/messages.h"
#include "champions/store/sys.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

namespace {

using store_text::Failure;
using store_text::Step;

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whatever the
// setting and to every folder others may write, not only a sticky one all may: there a link is
// followed only if it is the player's or the folder owner's.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  return !SharedFolder(folder) || link.st_uid == sys::geteuid() || link.st_uid == folder.st_uid;
}

Fd OpenFolder(int at, const std::filesystem::path& dir, const std::filesystem::path& shown,
              const std::filesystem::path& file) {
  // O_PATH: a folder the player may pass through but not list serves as well as any.
  Fd fd(sys::openat(at, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  if (!fd.Valid()) {
    const int err = errno;
    if (err == ENOENT) {
      throw ChampionsError(Failure(Step::Create, file, store_text::CannotCreateIn(shown, err)));
    }
    throw ChampionsError(Failure(Step::Open, file, store_text::Cause(err)));
  }
  return fd;
}

// The error of an open() of the file itself that failed.
[[noreturn]] void OpenFailed(const std::filesystem::path& file, const Place& place, int err,
                             bool exclusive) {
  // Something else swapped in under the name since it was looked at (a pipe of another user
  // refuses to be opened): said as what it is.
  struct stat named {};
  if (sys::fstatat(place.dir.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
    throw ChampionsError(Failure(exclusive ? Step::Write : Step::Read, file,
                                 store_text::NotRegular(named.st_mode), store_text::kLeftAlone));
  }
  if (err == EACCES) {
    // Say which of the two rights is missing.
    if (sys::faccessat(place.dir.Get(), place.name.c_str(), R_OK, AT_EACCESS) != 0) {
      throw ChampionsError(Failure(Step::Read, file, store_text::NoRightToRead(),
                                   exclusive ? store_text::kNothingWrittenOverUnread : ""));
    }
    throw ChampionsError(
        Failure(Step::Write, file, store_text::NoRightToWrite(), store_text::kOldFileKept));
  }
  if (err == EROFS) {
    throw ChampionsError(
        Failure(Step::Write, file, store_text::Cause(err), store_text::kOldFileKept));
  }
  throw ChampionsError(
      Failure(Step::Open, file, store_text::Cause(err), exclusive ? store_text::kOldFileKept : ""));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Waits for the lock until `deadline`; says who holds it when the wait is over. Where only
// other users' processes hold it, waits no longer: no neighbour may hold off the player's saves.
LockKind WaitForLock(const std::filesystem::path& file, int fd, const struct stat& info,
                     bool exclusive, std::chrono::steady_clock::time_point deadline) {
  for (int tries = 0;; ++tries) {
    if (const std::optional<LockKind> kind = TryLock(fd, exclusive)) {
      return *kind;
    }
    // Looked at on the first refusal and then every tenth of a second or so.
    if (tries % 50 == 0 && HeldOnlyByOthers(fd, info)) {
      return LockKind::OthersHold;
    }
    if (sys::now() > deadline) {
      throw ChampionsError(Failure(
          exclusive ? Step::Save : Step::Read, file,
          store_text::Busy(static_cast<long>(kLockPatience.count()), LockHolderOf(fd, info)),
          exclusive ? store_text::kOldFileKept : ""));
    }
    // Another copy holds the lock only for the moment of its save.
    sys::sleep(std::chrono::milliseconds(2));
  }
}

}  // namespace

Place Resolve(const std::filesystem::path& file) {
  // The names still to walk, the next one first: each name is looked at in the folder reached so
  // far, and a link among them is replaced by the names of its target.
  std::deque<std::string> rest;
  for (const std::filesystem::path& part : file.relative_path()) {
    if (!part.empty()) {
      rest.push_back(part.string());
    }
  }
  if (rest.empty()) {
    rest.push_back(".");
  }
  Place place;
  const auto startAt = [&place, &file](bool absolute) {
    place.dirPath = absolute ? std::filesystem::path("/") : std::filesystem::path(".");
    place.dir = OpenFolder(AT_FDCWD, place.dirPath, place.dirPath, file);
  };
  startAt(file.is_absolute());
  int links = 0;
  int swaps = 0;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    const bool last = rest.empty();
    struct stat link {};
    if (sys::fstatat(place.dir.Get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
      const int err = errno;
      if (err == ENOENT && last) {
        place.name = name;
        return place;  // a file to be made here
      }
      if (err == ENOENT) {
        // The folder the file would be made in is missing.
        std::filesystem::path missing = place.dirPath / name;
        for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
          missing /= rest[i];
        }
        throw ChampionsError(Failure(Step::Create, file, store_text::CannotCreateIn(missing, err)));
      }
      throw ChampionsError(Failure(Step::Open, file, store_text::Cause(err)));
    }
    if (S_ISLNK(link.st_mode)) {
      if (++links > 40) {
        throw ChampionsError(Failure(Step::Open, file, store_text::Cause(ELOOP)));
      }
      struct stat folder {};
      if (sys::fstat(place.dir.Get(), &folder) != 0) {
        throw ChampionsError(Failure(Step::Open, file, store_text::Cause(errno)));
      }
      if (!MayFollow(folder, link)) {
        if (last) {
          throw ChampionsError(
              Failure(Step::Open, file, store_text::ForeignLink(), store_text::kLinkLeftAlone));
        }
        throw ChampionsError(Failure(Step::Open, file,
                                     store_text::ForeignFolderLink(place.dirPath / name),
                                     store_text::kLinkLeftAlone));
      }
      char buffer[PATH_MAX];
      const ssize_t n = sys::readlinkat(place.dir.Get(), name.c_str(), buffer, sizeof buffer);
      if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
        throw ChampionsError(
            Failure(Step::Open, file, store_text::Cause(n < 0 ? errno : ENAMETOOLONG)));
      }
      const std::filesystem::path target(std::string(buffer, static_cast<std::size_t>(n)));
      std::vector<std::string> names;
      for (const std::filesystem::path& part : target.relative_path()) {
        if (!part.empty()) {
          names.push_back(part.string());
        }
      }
      if (names.empty()) {
        names.push_back(".");  // a link to "/" or to its own folder
      }
      rest.insert(rest.begin(), names.begin(), names.end());
      if (target.is_absolute()) {
        startAt(true);
      }
      continue;
    }
    if (last) {
      place.name = name;
      return place;
    }
    if (!S_ISDIR(link.st_mode)) {
      throw ChampionsError(Failure(Step::Open, file, store_text::Cause(ENOTDIR)));
    }
    // A folder on the way: opened without following a link, so that one swapped in since it was
    // looked at is looked at again rather than followed.
    Fd next(sys::openat(place.dir.Get(), name.c_str(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!next.Valid()) {
      const int err = errno;
      if ((err == ELOOP || err == ENOTDIR || err == ENOENT) && ++swaps < 100) {
        rest.push_front(name);
        continue;
      }
      throw ChampionsError(Failure(Step::Open, file, store_text::Cause(err)));
    }
    place.dir = std::move(next);
    place.dirPath = name == "." ? place.dirPath : place.dirPath / name;
  }
  return place;
}

Locked OpenLocked(const std::filesystem::path& file, bool exclusive) {
  const Step step = exclusive ? Step::Write : Step::Read;
  const auto deadline = sys::now() + kLockPatience;
  bool created = false;
  int stale = 0;
  for (;;) {
    if (sys::now() > deadline) {
      // The name keeps leading elsewhere: something replaces the file all the time.
      throw ChampionsError(Failure(exclusive ? Step::Save : Step::Read, file,
                                   store_text::KeepsBeingReplaced(),
                                   exclusive ? store_text::kOldFileKept : ""));
    }
    Locked f;
    f.place = Resolve(file);
    const int dir = f.place.dir.Get();
    const char* name = f.place.name.c_str();
    // What is under the name is looked at before it is opened: opening a device may do
    // something, opening a pipe may wait for a writer.
    struct stat named {};
    if (sys::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(named.st_mode) &&
        !S_ISLNK(named.st_mode)) {
      throw ChampionsError(
          Failure(step, file, store_text::NotRegular(named.st_mode), store_text::kLeftAlone));
    }
    constexpr int kCommon = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    f.fd = Fd(sys::openat(dir, name, (exclusive ? O_RDWR : O_RDONLY) | kCommon, 0));
    if (!f.fd.Valid()) {
      const int err = errno;
      if (err == ELOOP || (err == ESTALE && ++stale < kStaleRounds)) {
        // The name became a link since it was resolved, or (on a network file system) another
        // machine replaced the file: resolve it again.
        continue;
      }
      if (err != ENOENT) {
        OpenFailed(file, f.place, err, exclusive);
      }
      // No file yet: an empty one is an empty table. O_EXCL destroys nothing that appeared
      // meanwhile and follows no link that did.
      Fd made(sys::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | kCommon, 0666));
      if (!made.Valid() && errno != EEXIST) {
        throw ChampionsError(
            Failure(Step::Create, file, store_text::CannotCreateIn(f.place.dirPath, errno)));
      }
      created = created || made.Valid();
      continue;
    }
    f.created = created;
    if (sys::fstat(f.fd.Get(), &f.info) != 0) {
      const int err = errno;
      if (err == ESTALE && ++stale < kStaleRounds) {
        continue;
      }
      throw ChampionsError(
          Failure(step, file, store_text::Cause(err), exclusive ? store_text::kOldFileKept : ""));
    }
    if (!S_ISREG(f.info.st_mode)) {
      throw ChampionsError(
          Failure(step, file, store_text::NotRegular(f.info.st_mode), store_text::kLeftAlone));
    }
    f.lock = WaitForLock(file, f.fd.Get(), f.info, exclusive, deadline);
    // The name must still lead to the locked file: a save of another copy may have replaced it
    // while this one waited. Checked in the folder itself, without reading any link again.
    struct stat now {};
    if (sys::fstat(f.fd.Get(), &f.info) == 0 &&
        sys::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, f.info)) {
      return f;
    }
  }
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
