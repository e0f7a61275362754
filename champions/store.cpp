// Reading and writing toppop.res so that no failure, no kill and no second copy of the game can
// lose a champion.
//
// The lock is flock() on the file itself, taken by every reader (shared) and writer (exclusive).
// A writer that replaces the file renames a new inode over the name, so a waiting copy may end
// up holding the lock of an inode that is no longer the file: after taking the lock each copy
// checks that the name still leads to the inode it locked, and starts again if not. Nothing but
// the file is needed for this, so it also works where the player may write only the file.
#include "champions/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace fifteen {

namespace {

// How long a copy waits for another one to finish its save before it gives up.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr std::size_t kReadChunk = 64 * 1024;

// The largest file the game itself writes: ten pairs of lines of the longest kept length, each
// with its CR LF. An old file up to this size is kept whole in memory while it is rewritten in
// place, so that a failure can put it back byte for byte.
constexpr std::size_t kMaxRewritableBytes = 2 * kMaxChampions * (kMaxChampionLineBytes + 2);

// The cause of a failed system call in the player's language.
std::string CauseText(int err) {
  switch (err) {
    case ENOENT:
      return "нет такого файла или каталога";
    case ENOTDIR:
      return "часть пути не является каталогом";
    case EISDIR:
      return "это каталог, а не файл";
    case EACCES:
      return "доступ запрещён";
    case EPERM:
      return "операция не позволена";
    case ENOSPC:
      return "на диске не осталось места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EFBIG:
      return "файл слишком велик";
    case EROFS:
      return "файловая система доступна только для чтения";
    case EIO:
      return "ошибка ввода-вывода";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case ELOOP:
      return "символические ссылки замкнуты в петлю";
    case EBUSY:
      return "файл или устройство заняты";
    case ETXTBSY:
      return "файл занят";
    case EXDEV:
      return "файлы на разных файловых системах";
    case ENOMEM:
      return "недостаточно памяти";
    case EINVAL:
      return "недопустимая операция для этого файла";
    case EEXIST:
      return "файл уже существует";
    case ENOTEMPTY:
      return "каталог не пуст";
    default:
      return "системная ошибка " + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

// What a name that is not a regular file really is.
std::string NotRegularText(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "это каталог, а не файл";
  }
  if (S_ISFIFO(mode)) {
    return "это именованный канал, а не обычный файл";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "это устройство, а не обычный файл";
  }
  if (S_ISSOCK(mode)) {
    return "это сокет, а не обычный файл";
  }
  return "это не обычный файл";
}

// What failed, as it follows "Не удалось ".
enum class Step { Open, Create, Read, Write, Flush, Close, Replace, Save };

const char* StepText(Step step) {
  switch (step) {
    case Step::Open:
      return "открыть";
    case Step::Create:
      return "создать";
    case Step::Read:
      return "прочитать";
    case Step::Write:
      return "записать";
    case Step::Flush:
      return "сохранить на диск";
    case Step::Close:
      return "закрыть";
    case Step::Replace:
      return "заменить";
    case Step::Save:
      return "сохранить";
  }
  return "обработать";
}

// What became of the file, said after the failure.
constexpr const char* kOldFileKept = " Прежний файл рекордов не изменён.";
constexpr const char* kNothingWritten = " В файл ничего не записано.";
constexpr const char* kLeftAlone = " Он оставлен как есть.";
constexpr const char* kOldContentRestored = " Прежнее содержимое файла рекордов восстановлено.";
constexpr const char* kOldContentLost =
    " Прежнее содержимое файла рекордов восстановить не удалось: файл может быть неполным.";

// A path as the player can find it: whole, from the root ("." or a bare name says nothing).
std::string FullPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(path, ec);
  if (ec) {
    shown = path;
  }
  shown = shown.lexically_normal();
  if (shown.has_relative_path() && !shown.has_filename()) {
    shown = shown.parent_path();  // "/game/" -> "/game"
  }
  return shown.string();
}

std::string DirectoryOf(const std::filesystem::path& file) {
  return FullPath(std::filesystem::absolute(file).lexically_normal().parent_path());
}

// "Не удалось <step> файл рекордов «<file>»: <cause>."
std::string Message(Step step, const std::filesystem::path& file, const std::string& cause) {
  return std::string("Не удалось ") + StepText(step) + " файл рекордов «" + FullPath(file) +
         "»: " + cause + ".";
}

[[noreturn]] void Fail(Step step, const std::filesystem::path& file, const std::string& cause,
                       const char* outcome = "") {
  throw ChampionsError(Message(step, file, cause) + outcome);
}

// Errors by which a directory refuses a new file or a rename in it, while a file in it may
// still be writable. A read-only file system (EROFS) is not one: the file cannot be written
// either.
bool DirectoryRefuses(int err) {
  return err == EACCES || err == EPERM;
}

// The file that is really replaced: a symbolic link is followed (also when it dangles), so that
// the link itself stays. A loop never gets here: the file could not be opened.
std::filesystem::path ResolveLinks(std::filesystem::path file) {
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::is_symlink(status)) {
      return file;
    }
    std::filesystem::path target = std::filesystem::read_symlink(file, ec);
    if (ec) {
      return file;
    }
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file;
}

// Writes all of `bytes`; false with errno set on a failure (a write of nothing counts as a full
// disk).
bool WriteAll(const ChampionsFileCalls& calls, int fd, std::string_view bytes,
              std::size_t* done = nullptr) {
  std::size_t written = 0;
  const auto report = [&] {
    if (done != nullptr) {
      *done = written;
    }
  };
  while (written < bytes.size()) {
    const ssize_t n = calls.write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = ENOSPC;
      }
      report();
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  report();
  return true;
}

// Makes the open file hold exactly `bytes` again, on disk; false if any step fails.
bool PutBack(const ChampionsFileCalls& calls, int fd, std::string_view bytes) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(calls, fd, bytes) &&
         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && calls.fsync(fd) == 0;
}

void FlushDirectory(const std::filesystem::path& dir) {
  // Makes the rename itself durable. Some file systems refuse fsync on a directory; the new file
  // is in place either way, so that is not a failure of the save.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The start of the names of this file's temporary files: ".toppop.res.tmp-".
std::string TemporaryPrefix(const std::filesystem::path& target) {
  // Built by appends: GCC 12 warns falsely (-Wrestrict) on "." + name in release builds.
  std::string prefix(".");
  prefix += target.filename().string();
  prefix += ".tmp-";
  return prefix;
}

// Removes the temporary files a killed save left beside the file. Called under the exclusive
// lock, when no other copy can be writing one.
void RemoveStaleTemporaries(const std::filesystem::path& dir, const std::string& prefix) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) {
    return;
  }
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
      struct stat info {};
      if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode)) {
        ::unlinkat(dirFd, entry->d_name, 0);
      }
    }
  }
  ::closedir(listing);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// The file, open and locked; the lock goes with the descriptor.
struct ChampionsStore::Locked {
  const ChampionsFileCalls* calls = nullptr;
  int fd = -1;
  struct stat info {};
  bool created = false;  // there was no file: this copy made an empty one

  Locked() = default;
  Locked(Locked&& other) noexcept
      : calls(other.calls),
        fd(std::exchange(other.fd, -1)),
        info(other.info),
        created(other.created) {}
  Locked& operator=(Locked&&) = delete;
  ~Locked() { Release(); }
  void Release() {
    if (fd >= 0) {
      calls->close(fd);
      fd = -1;
    }
  }
  // What to say of the file after a failure that changed nothing.
  const char* Kept() const { return created ? kNothingWritten : kOldFileKept; }
};

ChampionsFileCalls ChampionsFileCalls::System() {
  ChampionsFileCalls calls;
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
  calls.write = [](int fd, const void* buffer, std::size_t size) {
    return ::write(fd, buffer, size);
  };
  calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.close = [](int fd) { return ::close(fd); };
  calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  return calls;
}

ChampionsStore::ChampionsStore(std::filesystem::path file, ChampionsFileCalls calls)
    : file_(std::move(file)), calls_(std::move(calls)) {
  // A test replaces only the calls it breaks; the others stay the real ones.
  const ChampionsFileCalls system = ChampionsFileCalls::System();
  if (!calls_.open) {
    calls_.open = system.open;
  }
  if (!calls_.read) {
    calls_.read = system.read;
  }
  if (!calls_.write) {
    calls_.write = system.write;
  }
  if (!calls_.fstat) {
    calls_.fstat = system.fstat;
  }
  if (!calls_.fsync) {
    calls_.fsync = system.fsync;
  }
  if (!calls_.close) {
    calls_.close = system.close;
  }
  if (!calls_.rename) {
    calls_.rename = system.rename;
  }
}

ChampionsStore::Locked ChampionsStore::OpenLocked(bool exclusive) {
  const Step step = exclusive ? Step::Write : Step::Read;
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  bool created = false;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The name keeps leading elsewhere: something replaces the file all the time.
      Fail(exclusive ? Step::Save : Step::Read, file_,
           "файл всё время заменяется другой программой", exclusive ? kOldFileKept : "");
    }
    // What is under the name is looked at before it is opened: opening a device may do
    // something, opening a pipe may wait for a writer.
    struct stat named {};
    if (::stat(file_.c_str(), &named) == 0) {
      if (!S_ISREG(named.st_mode)) {
        Fail(step, file_, NotRegularText(named.st_mode), kLeftAlone);
      }
    } else if (errno != ENOENT) {
      Fail(Step::Open, file_, CauseText(errno));
    }

    constexpr int kCommon = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = calls_.open(file_.c_str(), (exclusive ? O_RDWR : O_RDONLY) | kCommon, 0);
    if (fd < 0 && errno == ENOENT) {
      // No file yet: an empty one is an empty table. Without O_TRUNC nothing that appeared
      // meanwhile is destroyed; a dangling symbolic link gets its target made.
      const int made = calls_.open(file_.c_str(), O_WRONLY | O_CREAT | kCommon, 0666);
      if (made < 0) {
        const int err = errno;
        Fail(Step::Create, file_,
             "в каталоге «" + DirectoryOf(ResolveLinks(file_)) + "» нельзя создать файл (" +
                 CauseText(err) + ")");
      }
      calls_.close(made);
      created = true;
      continue;
    }
    if (fd < 0) {
      const int err = errno;
      if (err == EACCES) {
        // Say which of the two rights is missing.
        if (::faccessat(AT_FDCWD, file_.c_str(), R_OK, AT_EACCESS) != 0) {
          Fail(Step::Read, file_, "нет права читать этот файл",
               exclusive ? " В файл ничего не записано, чтобы не потерять чемпионов, которые в "
                           "нём есть."
                         : "");
        }
        Fail(Step::Write, file_, "нет права записывать в этот файл", kOldFileKept);
      }
      if (err == EROFS) {
        Fail(Step::Write, file_, CauseText(err), kOldFileKept);
      }
      Fail(Step::Open, file_, CauseText(err), exclusive ? kOldFileKept : "");
    }

    Locked locked;
    locked.calls = &calls_;
    locked.fd = fd;
    locked.created = created;
    if (calls_.fstat(fd, &locked.info) != 0) {
      Fail(step, file_, CauseText(errno), exclusive ? kOldFileKept : "");
    }
    if (!S_ISREG(locked.info.st_mode)) {
      Fail(step, file_, NotRegularText(locked.info.st_mode), kLeftAlone);
    }

    // Another copy holds the lock only for the moment of its save.
    const int how = exclusive ? LOCK_EX : LOCK_SH;
    while (::flock(fd, how | LOCK_NB) != 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno != EWOULDBLOCK) {
        // A file system without locks: nothing to honour, nothing to wait for.
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        Fail(exclusive ? Step::Save : Step::Read, file_,
             "файл больше " + std::to_string(kLockPatience.count()) +
                 " секунд занят другой копией игры",
             exclusive ? kOldFileKept : "");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The name must still lead to the locked inode; a save of another copy may have replaced it
    // while this one waited.
    struct stat now {};
    if (::stat(file_.c_str(), &now) == 0 && SameFile(now, locked.info)) {
      return locked;
    }
  }
}

void ChampionsStore::ReadAll(int fd, ChampionsReader& reader) const {
  const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  for (;;) {
    const ssize_t n = calls_.read(fd, buffer.get(), kReadChunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int err = errno;
      throw std::system_error(err, std::generic_category());
    }
    if (n == 0) {
      reader.Finish();
      return;
    }
    if (!reader.Feed({buffer.get(), static_cast<std::size_t>(n)})) {
      return;
    }
  }
}

void ChampionsStore::Load(ChampionList& entries) {
  entries.clear();
  Locked locked = OpenLocked(false);
  ChampionsReader reader;
  try {
    ReadAll(locked.fd, reader);
  } catch (const std::system_error& e) {
    entries = reader.TakeEntries();  // the whole pairs before the failure
    Fail(Step::Read, file_, CauseText(e.code().value()));
  }
  entries = reader.TakeEntries();
}

ChampionList ChampionsStore::Update(
    const std::function<ChampionList(ChampionList onDisk)>& change) {
  Locked locked = OpenLocked(true);
  ChampionsReader reader;
  try {
    ReadAll(locked.fd, reader);
  } catch (const std::system_error& e) {
    // What could not be read must not be written over.
    Fail(Step::Read, file_, CauseText(e.code().value()),
         " В файл ничего не записано, чтобы не потерять чемпионов, которые в нём есть.");
  }
  ChampionList entries = change(reader.TakeEntries());
  const std::string content = FormatChampions(entries);
  ReplaceWhole(locked, content);
  return entries;
}

void ChampionsStore::ReplaceWhole(Locked& file, const std::string& content) {
  const std::filesystem::path target = ResolveLinks(file_);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) {
    dir = ".";
  }
  const std::string prefix = TemporaryPrefix(target);
  RemoveStaleTemporaries(dir, prefix);

  // The new content is written to an unnamed file where the file system has them, so a kill
  // while it is written leaves nothing behind; it gets a name only for the rename.
  static unsigned serial = 0;
  std::filesystem::path temp;
  bool named = false;  // `temp` exists in the directory
  int fd = calls_.open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  int err = errno;
  if (fd < 0 && !DirectoryRefuses(err) && err != EROFS && err != ENOSPC && err != EDQUOT) {
    // No unnamed files here (an old kernel, a network file system): a hidden named one.
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = dir / (prefix + std::to_string(::getpid()) + "-" + std::to_string(++serial));
      fd = calls_.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      err = errno;
      if (fd >= 0 || err != EEXIST) {
        break;
      }
    }
    named = fd >= 0;
  }
  if (fd < 0) {
    // The directory is at fault, not the file; the player is told which one.
    const std::string refusal =
        Message(Step::Save, file_,
                "в каталоге «" + FullPath(dir) + "» нельзя создать временный файл (" +
                    CauseText(err) + ")");
    if (DirectoryRefuses(err)) {
      RewriteInPlace(file, content, refusal);
      return;
    }
    throw ChampionsError(refusal + file.Kept());
  }

  // From here every failure removes the temporary file and leaves the old one alone.
  const auto fail = [&](Step step, int error) {
    if (fd >= 0) {
      calls_.close(fd);
    }
    if (named) {
      ::unlink(temp.c_str());
    }
    Fail(step, file_, CauseText(error), file.Kept());
  };

  // The new file keeps the old one's permissions and owner.
  ::fchmod(fd, file.info.st_mode & 07777);
  if (::fchown(fd, file.info.st_uid, file.info.st_gid) != 0) {
    // Only root may give a file away; the content matters more than its owner.
  }
  if (!WriteAll(calls_, fd, content)) {
    fail(Step::Write, errno);
  }
  if (calls_.fsync(fd) != 0) {
    fail(Step::Flush, errno);
  }
  if (!named) {
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
      temp = dir / (prefix + std::to_string(::getpid()) + "-" + std::to_string(++serial));
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
              (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0);
      if (!named && errno != EEXIST) {
        break;
      }
    }
    if (!named) {
      fail(Step::Replace, errno);
    }
  }
  const int closing = fd;
  fd = -1;
  if (calls_.close(closing) != 0) {
    fail(Step::Close, errno);
  }
  if (calls_.rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    // A sticky directory lets a player add files but not replace one of another user's.
    if (DirectoryRefuses(err)) {
      ::unlink(temp.c_str());
      RewriteInPlace(file, content, Message(Step::Replace, file_, CauseText(err)));
      return;
    }
    fail(Step::Replace, err);
  }
  FlushDirectory(dir);
}

void ChampionsStore::RewriteInPlace(Locked& file, const std::string& content,
                                    const std::string& refusal) {
  const int fd = file.fd;
  // The old bytes, to put back if the rewrite fails. A file larger than the game ever writes
  // could not be kept, and is then not touched at all.
  std::string previous;
  const auto expected = static_cast<std::size_t>(file.info.st_size);
  previous.reserve((expected < kMaxRewritableBytes ? expected : kMaxRewritableBytes) + 1);
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    Fail(Step::Read, file_, CauseText(errno), file.Kept());
  }
  const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  while (previous.size() <= kMaxRewritableBytes) {
    const ssize_t n = calls_.read(fd, buffer.get(), kReadChunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      Fail(Step::Read, file_, CauseText(errno), file.Kept());
    }
    if (n == 0) {
      break;
    }
    previous.append(buffer.get(), static_cast<std::size_t>(n));
  }
  std::string base = refusal;
  if (!base.empty() && base.back() == '.') {
    base.pop_back();
  }
  if (previous.size() > kMaxRewritableBytes) {
    throw ChampionsError(base + ", а переписать сам файл на месте нельзя: он больше " +
                         std::to_string(kMaxRewritableBytes) +
                         " байт, и при сбое его не удалось бы восстановить." + file.Kept());
  }

  // The file is never emptied or cut first. A shorter table is followed by byte 26, which ends
  // the file for every reader, so the old tail left behind it until the file is cut reads as
  // nothing. A kill cannot split one write within a page, so a table of up to a page (every
  // table of names people type) reads as the old one or the new one after any kill.
  std::string bytes = content;
  const bool shorter = content.size() < previous.size();
  if (shorter) {
    bytes += '\x1a';
  }
  // Room on the disk first, where the file system can promise it: a full disk is then found
  // before a byte is written.
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    Fail(Step::Write, file_, CauseText(errno), file.Kept());
  }
  std::size_t written = 0;
  const auto failAndPutBack = [&](Step step, int err) {
    if (written == 0) {
      Fail(step, file_, CauseText(err), file.Kept());
    }
    const bool restored = PutBack(calls_, fd, previous);
    throw ChampionsError(Message(step, file_, CauseText(err)) +
                         (restored ? kOldContentRestored : kOldContentLost));
  };
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    Fail(Step::Write, file_, CauseText(errno), file.Kept());
  }
  if (!WriteAll(calls_, fd, bytes, &written)) {
    failAndPutBack(Step::Write, errno);
  }
  if (calls_.fsync(fd) != 0) {
    failAndPutBack(Step::Flush, errno);
  }
  if (shorter) {
    // Should the cut fail, the file still reads as the new table.
    if (::ftruncate(fd, static_cast<off_t>(content.size())) == 0) {
      calls_.fsync(fd);
    }
  }
  const int closing = file.fd;
  file.fd = -1;
  if (calls_.close(closing) != 0) {
    // The new table is already on disk; only the closing failed.
    throw ChampionsError(Message(Step::Close, file_, CauseText(errno)) +
                         " Новая таблица в файл уже записана.");
  }
}

}  // namespace fifteen
