// Naming temporary files and removing those that killed saves left.
#include "champions/store/temporaries.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "champions/store/lock.h"
#include "champions/store/sys.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

namespace {

constexpr std::size_t kRandomDigits = 16;

std::string Prefix(const std::string& fileName) {
  // Built by appends: GCC 12 warns falsely (-Wrestrict) on "." + name in release builds.
  std::string prefix(".");
  prefix += fileName;
  prefix += ".tmp-";
  return prefix;
}

}  // namespace

std::string TemporaryName(const std::string& fileName) {
  std::uint64_t bits = 0;
  if (sys::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
    // No random source: the clock still makes the name hard to take in advance, and O_EXCL
    // with a new try makes a taken one harmless.
    bits = static_cast<std::uint64_t>(sys::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15u;
  }
  std::string name = Prefix(fileName);
  for (std::size_t i = 0; i < kRandomDigits; ++i) {
    name += "0123456789abcdef"[bits & 15];
    bits >>= 4;
  }
  return name;
}

bool IsTemporaryName(const std::string& name, const std::string& fileName) {
  const std::string prefix = Prefix(fileName);
  if (name.size() != prefix.size() + kRandomDigits || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

void RemoveStaleTemporaries(int dir, const std::string& fileName) {
  // The listing reads a descriptor of its own, so that `dir` stays as it is; the listing owns
  // it once made.
  Fd own(sys::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  DIR* listing = own.Valid() ? sys::fdopendir(own.Get()) : nullptr;
  if (listing == nullptr) {
    return;
  }
  own.Release();
  // Only the player's own files with one name are candidates, told by a look at the name that
  // opens nothing; and the sweep stops after a few looks, so that whatever another user leaves
  // in a shared folder (thousands of files named like the game's) costs a save little.
  const uid_t me = sys::geteuid();
  std::vector<std::string> candidates;
  int looks = 0;
  for (int entries = 0;
       entries < kSweepEntries && looks < kSweepLooks && candidates.size() < kSweepRemovals;
       ++entries) {
    const dirent* entry = sys::readdir(listing);
    if (entry == nullptr) {
      break;
    }
    if (!IsTemporaryName(entry->d_name, fileName)) {
      continue;
    }
    ++looks;
    struct stat info {};
    if (sys::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == me && info.st_nlink == 1) {
      candidates.emplace_back(entry->d_name);
    }
  }
  sys::closedir(listing);
  for (const std::string& name : candidates) {
    // Opened for writing: an fcntl() lock that conflicts with a reader's needs it.
    struct stat info {};
    Fd fd(
        sys::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!fd.Valid() || sys::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 1 || info.st_uid != me) {
      continue;
    }
    // A running save holds its temporary file's shared lock until its rename.
    const std::optional<LockKind> lock = TryLock(fd.Get(), true);
    if (!lock || *lock == LockKind::None) {
      continue;
    }
    struct stat named {};
    if (sys::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == info.st_ino && named.st_dev == info.st_dev) {
      sys::unlinkat(dir, name.c_str(), 0);
    }
  }
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
