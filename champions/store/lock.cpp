// Taking the file's lock, and finding who holds it when it cannot be taken.
#include "champions/store/lock.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "champions/store/io.h"
#include "champions/store/sys.h"

namespace fifteen::store_detail {
// TryLock makes one non-blocking attempt, first with flock() and then, if the file system lacks
// that, with an open file description lock. The caller does the waiting and repeats the attempt.
// When its patience ends, LockHolderOf matches the file's device and inode against /proc/locks and
// reads the holder's /proc entries to name it.
FIFTEEN_STORE_BUILD_BEGIN

namespace {

// Errors by which a file system says it has no such lock, as opposed to a lock being held.
bool NoSuchLock(int err) {
  return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP;
}

std::string ReadSmallFile(const char* path) {
  std::string text;
  Fd fd(sys::openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0));
  if (fd.Valid()) {
    // Reading stops at 1 MiB. A missing file gives an empty string, and a failed read gives
    // whatever came before it.
    ReadUpTo(fd.Get(), 1 << 20, [&text](std::string_view bytes) {
      text += bytes;
      return true;
    });
  }
  return text;
}

std::string LinkOf(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = sys::readlinkat(AT_FDCWD, path.c_str(), target, sizeof target);
  // readlinkat() adds no terminating zero, so the length must come from n.
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The device numbers /proc/locks may give the open file `fd`: stat's, and that of the mount it
// is on (the mount's number from /proc/self/fdinfo, its device from /proc/self/mountinfo). The
// two differ where a file system gives its files a device of their own: a btrfs subvolume, an
// overlay over layers of different file systems; /proc/locks then shows the mount's.
std::vector<std::pair<unsigned, unsigned>> DevicesOf(int fd, const struct stat& info) {
  std::vector<std::pair<unsigned, unsigned>> devices{{::major(info.st_dev), ::minor(info.st_dev)}};
  const std::string fdinfo = ReadSmallFile(("/proc/self/fdinfo/" + std::to_string(fd)).c_str());
  const std::size_t at = fdinfo.find("mnt_id:");
  if (at == std::string::npos) {
    return devices;
  }
  const std::string mount = std::to_string(std::strtol(fdinfo.c_str() + at + 7, nullptr, 10));
  // Lines such as "94 62 0:44 / /home rw,relatime - btrfs /dev/sda2 rw".
  std::istringstream lines(ReadSmallFile("/proc/self/mountinfo"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string id, parent, device;
    unsigned major = 0;
    unsigned minor = 0;
    if (words >> id >> parent >> device && id == mount &&
        std::sscanf(device.c_str(), "%u:%u", &major, &minor) == 2) {
      devices.emplace_back(major, minor);
      break;
    }
  }
  return devices;
}

}  // namespace

std::optional<LockKind> TryLock(int fd, bool exclusive) {
  for (;;) {
    if (sys::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
      return LockKind::Flock;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EWOULDBLOCK) {
      return std::nullopt;
    }
    if (!NoSuchLock(errno)) {
      // An error that is neither a held lock nor a missing lock type gives None at once, without
      // trying fcntl().
      return LockKind::None;
    }
    break;
  }
  // The braces zero l_pid as well, which F_OFD_SETLK requires.
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // the whole file: start 0, length 0
  for (;;) {
    if (sys::fcntl_lock(fd, F_OFD_SETLK, &lock) == 0) {
      return LockKind::OpenFileDescription;
    }
    if (errno == EINTR) {
      continue;
    }
    // POSIX lets a conflicting fcntl() lock be reported by either error.
    if (errno == EAGAIN || errno == EACCES) {
      return std::nullopt;
    }
    return LockKind::None;
  }
}

namespace {

// The processes /proc/locks shows holding a lock on the open file `fd` (-1 for a lock it shows
// without a process).
std::vector<long> HoldersOf(int fd, const struct stat& info) {
  const std::vector<std::pair<unsigned, unsigned>> devices = DevicesOf(fd, info);
  std::vector<long> holders;
  // Lines such as "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's has "->".
  std::istringstream lines(ReadSmallFile("/proc/locks"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, place;
    long pid = 0;
    if (!(words >> number >> kind) || kind == "->" ||
        !(words >> advisory >> access >> pid >> place)) {
      continue;
    }
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(place.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
        inode != info.st_ino ||
        std::find(devices.begin(), devices.end(), std::make_pair(major, minor)) == devices.end()) {
      continue;
    }
    holders.push_back(pid > 0 ? pid : -1);
  }
  return holders;
}

}  // namespace

std::optional<store_text::LockHolder> LockHolderOf(int fd, const struct stat& info) {
  for (const long pid : HoldersOf(fd, info)) {
    if (pid <= 0) {
      continue;
    }
    store_text::LockHolder holder;
    holder.pid = static_cast<pid_t>(pid);
    const std::string process = "/proc/" + std::to_string(pid);
    const std::string program = LinkOf(process + "/exe");
    holder.sameProgram = !program.empty() && program == LinkOf("/proc/self/exe");
    holder.command = ReadSmallFile((process + "/comm").c_str());
    while (!holder.command.empty() && holder.command.back() == '\n') {
      holder.command.pop_back();
    }
    if (!holder.sameProgram && holder.command.empty()) {
      continue;  // ended meanwhile: nothing known of it
    }
    return holder;
  }
  return std::nullopt;
}

bool HeldOnlyByOthers(int fd, const struct stat& info) {
  const std::vector<long> holders = HoldersOf(fd, info);
  const uid_t me = sys::geteuid();
  for (const long pid : holders) {
    // A holder that cannot be looked at is not known to be another's: /proc/locks names the
    // process that took a lock, which may have ended while the lock lives on in another that
    // shares the open file (flock(1) does this), perhaps the player's own.
    struct stat process {};
    if (pid <= 0 ||
        sys::fstatat(AT_FDCWD, ("/proc/" + std::to_string(pid)).c_str(), &process,
                     AT_SYMLINK_NOFOLLOW) != 0 ||
        process.st_uid == me) {
      return false;
    }
  }
  return !holders.empty();
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
