// Replacing the champions file whole: a new file beside it, renamed over it.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "champions/error.h"
#include "champions/store/messages.h"
#include "champions/store/sys.h"
#include "champions/store/temporaries.h"
#include "champions/store/write.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

namespace {

using store_text::Failure;
using store_text::Step;

// Errors by which a folder refuses a new file or a rename in it, while the file in it may still
// be writable. A read-only file system (EROFS) is not one: the file cannot be written either.
bool FolderRefuses(int err) {
  return err == EACCES || err == EPERM;
}

// A rename that cannot be made though the file is writable: a file bind-mounted on its own
// (EBUSY, or EXDEV where the mount is of another file system).
bool RenameRefused(int err) {
  return FolderRefuses(err) || err == EBUSY || err == EXDEV;
}

// The file being written, unnamed until its rename where the file system allows.
struct Temporary {
  Fd fd;
  std::string name;  // empty while it has none
  int dir = -1;
  ~Temporary() {
    if (!name.empty()) {
      sys::unlinkat(dir, name.c_str(), 0);
    }
  }
};

// No room for one more file, while the file itself may still be rewritten: no free inode, or the
// player's quota of them used up.
bool NoRoomForAFile(int err) {
  return err == ENOSPC || err == EDQUOT;
}

// Makes the temporary file, locked (shared) so that no other save takes it for a dead one's.
// It is born private (0600, whatever the umask), so that no one else can open it before it has
// the old file's permissions: a descriptor opened in that moment would read every later write.
// False with errno set if the folder refuses it.
bool MakeTemporary(const Place& place, Temporary& temp) {
  constexpr mode_t born = 0600;
  temp.dir = place.dir.Get();
  // An unnamed file, where the file system has them: a kill while it is written leaves nothing.
  temp.fd = Fd(sys::openat(temp.dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, born));
  if (temp.fd.Valid()) {
    TryLock(temp.fd.Get(), false);
    return true;
  }
  const int err = errno;
  if (FolderRefuses(err) || err == EROFS || NoRoomForAFile(err)) {
    return false;
  }
  // No unnamed files here (an old kernel, a network file system): a hidden named one, under a
  // name no one can take in advance. A name that is taken is only a reason to try another.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(place.name);
    temp.fd = Fd(sys::openat(temp.dir, name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, born));
    if (!temp.fd.Valid()) {
      if (errno == EEXIST) {
        continue;
      }
      return false;
    }
    // Locked, and still under its name: a sweep of another copy may have come in between (and
    // then holds it, to remove it).
    if (!TryLock(temp.fd.Get(), false)) {
      continue;
    }
    temp.name = name;
    struct stat mine {};
    struct stat named {};
    if (sys::fstat(temp.fd.Get(), &mine) == 0 &&
        sys::fstatat(temp.dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
      return true;
    }
    temp.name.clear();
  }
  errno = EEXIST;
  return false;
}

// Copies the extended attributes (the ACL among them) of `from` onto `to`; false with errno set
// if one cannot be copied. A file system without them has nothing to copy.
bool CopyAttributes(int from, int to) {
  const ssize_t size = sys::flistxattr(from, nullptr, 0);
  if (size < 0) {
    return errno == ENOTSUP;
  }
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t listed = sys::flistxattr(from, names.data(), names.size());
  if (listed < 0) {
    return false;
  }
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    std::vector<char> value(64 * 1024);
    const ssize_t n = sys::fgetxattr(from, name, value.data(), value.size());
    if (n < 0) {
      return false;
    }
    std::vector<char> there(value.size());
    const ssize_t m = sys::fgetxattr(to, name, there.data(), there.size());
    if (m == n && std::equal(value.begin(), value.begin() + n, there.begin())) {
      continue;  // already so (a security label the system gave the new file)
    }
    if (sys::fsetxattr(to, name, value.data(), static_cast<std::size_t>(n), 0) != 0) {
      return false;
    }
  }
  return true;
}

// The permissions the player's own new files get: 0666 less the umask, which only the kernel's
// word on this process tells without changing it; 0600 where that cannot be read.
mode_t PlayersNewFileMode() {
  Fd status(sys::openat(AT_FDCWD, "/proc/self/status", O_RDONLY | O_CLOEXEC, 0));
  std::string text;
  if (!status.Valid() || !ReadUpTo(status.Get(), 1 << 16, [&text](std::string_view bytes) {
        text += bytes;
        return true;
      })) {
    return 0600;
  }
  const std::size_t at = text.find("\nUmask:");
  if (at == std::string::npos) {
    return 0600;
  }
  const unsigned long umask = std::strtoul(text.c_str() + at + 8, nullptr, 8);
  return static_cast<mode_t>(0666 & ~umask);
}

// Gives the new file what the old one has: its owner and group, permissions and attributes
// where it is the player's own (or the player is root); otherwise permissions never wider than
// either the old file's or the player's own new files'. False with errno set if that cannot be
// done.
bool TakeOver(const Locked& old, int fd) {
  const uid_t me = sys::geteuid();
  if (me == 0 || old.info.st_uid == me) {
    if (sys::fchown(fd, old.info.st_uid, old.info.st_gid) != 0 ||
        sys::fchmod(fd, old.info.st_mode & 07777) != 0) {
      return false;
    }
    return CopyAttributes(old.fd.Get(), fd);
  }
  return sys::fchmod(fd, PlayersNewFileMode() & old.info.st_mode & 0777) == 0;
}

// Gives the unnamed temporary file its name for the rename.
bool Name(Temporary& temp, const std::string& fileName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(fileName);
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd.Get());
    if (sys::linkat(AT_FDCWD, self.c_str(), temp.dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT &&
         sys::linkat(temp.fd.Get(), "", temp.dir, name.c_str(), AT_EMPTY_PATH) == 0)) {
      temp.name = name;
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> ReplaceWhole(const std::filesystem::path& file, Locked& locked,
                                        const std::string& content) {
  const Place& place = locked.place;
  const char* kept = locked.created ? store_text::kNothingWritten : store_text::kOldFileKept;
  RemoveStaleTemporaries(place.dir.Get(), place.name);
  Temporary temp;
  if (!MakeTemporary(place, temp)) {
    const int err = errno;
    const std::string refusal =
        Failure(Step::Save, file, store_text::CannotCreateTemporaryIn(place.dirPath, err));
    // Where no new file can be made (the folder refuses, or no inode is free), the file itself
    // may still take the new table.
    if (FolderRefuses(err) || NoRoomForAFile(err)) {
      return refusal;
    }
    throw ChampionsError(refusal + kept);
  }
  const auto fail = [&](Step step, int err) {
    throw ChampionsError(Failure(step, file, store_text::Cause(err), kept));
  };
  if (!TakeOver(locked, temp.fd.Get())) {
    return Failure(Step::Save, file, store_text::AttributesNotCarried(errno));
  }
  if (!WriteAll(temp.fd.Get(), content)) {
    fail(Step::Write, errno);
  }
  if (sys::fsync(temp.fd.Get()) != 0) {
    fail(Step::Flush, errno);
  }
  if (temp.name.empty() && !Name(temp, place.name)) {
    fail(Step::Replace, errno);
  }
  if (sys::renameat(temp.dir, temp.name.c_str(), temp.dir, place.name.c_str()) != 0) {
    const int err = errno;
    if (RenameRefused(err)) {
      return Failure(Step::Replace, file, store_text::Cause(err));
    }
    fail(Step::Replace, err);
  }
  temp.name.clear();  // it is the file now
  // The rename itself made durable. Some file systems refuse fsync on a folder; the new file is
  // in place either way, so that is not a failure of the save.
  Fd folder(sys::openat(temp.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (folder.Valid()) {
    sys::fsync(folder.Get());
  }
  // The new table is on disk and in place: a close that fails now loses nothing.
  return std::nullopt;
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
