// The champions table and its file toppop.res: loading in one streaming pass with bounded
// memory, judging and ranking a result, and rewriting the file so that no failure can lose it.
#include "champions/champions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "champions/cp1251.h"

namespace fifteen {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = 26;  // Ctrl-Z: nothing after it belongs to the file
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
      return "слишком много уровней символических ссылок";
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
enum class Step { OpenForReading, Create, Read, Write, Flush, Close, Replace, Save };

const char* StepText(Step step) {
  switch (step) {
    case Step::OpenForReading:
      return "открыть для чтения";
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

constexpr const char* kOldFileKept = " Прежний файл рекордов не изменён.";
constexpr const char* kOldContentRestored = " Прежнее содержимое файла рекордов восстановлено.";
constexpr const char* kOldContentLost =
    " Прежнее содержимое файла рекордов восстановить не удалось: файл может быть неполным.";

// "Не удалось <step> файл рекордов «<file>»: <cause>", without the final full stop.
std::string Message(Step step, const std::filesystem::path& file, const std::string& cause) {
  return std::string("Не удалось ") + StepText(step) + " файл рекордов «" + file.string() +
         "»: " + cause;
}

// A failure while the file is being rewritten leaves the old file as it was; the player is told.
[[noreturn]] void FailBecause(Step step, const std::filesystem::path& file,
                              const std::string& cause, bool oldFileKept = false) {
  throw ChampionsError(Message(step, file, cause) + "." + (oldFileKept ? kOldFileKept : ""));
}

[[noreturn]] void Fail(Step step, const std::filesystem::path& file, int err,
                       bool oldFileKept = false) {
  FailBecause(step, file, CauseText(err), oldFileKept);
}

// The directory in a message: whole, so that the player can find it ("." says nothing).
std::string DirectoryText(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(dir, ec);
  if (ec) {
    shown = dir;
  }
  shown = shown.lexically_normal();
  if (shown.has_relative_path() && !shown.has_filename()) {
    shown = shown.parent_path();  // "/game/" -> "/game"
  }
  return shown.string();
}

// Errors by which a directory refuses a new file or a rename in it, while a file in it may
// still be writable. A read-only file system (EROFS) is not one: the file cannot be written
// either.
bool DirectoryRefuses(int err) {
  return err == EACCES || err == EPERM;
}

// Reads the file by chunks and hands out lines by the file's rules. A line keeps at most
// kMaxChampionLineBytes; the rest of it is passed over in the buffer without being stored.
class LineReader {
 public:
  LineReader(const ChampionsFileCalls& calls, int fd, const std::filesystem::path& file)
      : calls_(calls), fd_(fd), file_(file), buffer_(new char[kReadChunk]) {}

  // True at the physical end or at byte 26.
  bool AtEnd() {
    if (!Fill()) {
      return true;
    }
    if (buffer_[pos_] == kEndOfFile) {
      Finish();
      return true;
    }
    return false;
  }

  // The next line, without its line end; an empty one at the end of the file.
  void ReadLine(std::string& line) {
    line.clear();
    while (Fill()) {
      const char* begin = buffer_.get() + pos_;
      const std::size_t available = len_ - pos_;
      const auto* cr = static_cast<const char*>(std::memchr(begin, kCr, available));
      const std::size_t before = cr ? static_cast<std::size_t>(cr - begin) : available;
      const auto* stop = static_cast<const char*>(std::memchr(begin, kEndOfFile, before));
      const std::size_t text = stop ? static_cast<std::size_t>(stop - begin) : before;
      const std::size_t room = kMaxChampionLineBytes - line.size();
      line.append(begin, text < room ? text : room);
      if (stop) {
        Finish();
        return;
      }
      pos_ += text;
      if (cr) {
        ++pos_;
        if (Fill() && buffer_[pos_] == kLf) {
          ++pos_;
        }
        return;
      }
    }
  }

 private:
  // Makes at least one unread byte available; false at the end of the file.
  bool Fill() {
    if (pos_ < len_) {
      return true;
    }
    if (ended_) {
      return false;
    }
    ssize_t n = 0;
    do {
      n = calls_.read(fd_, buffer_.get(), kReadChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      Fail(Step::Read, file_, errno);
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    if (n == 0) {
      ended_ = true;
      return false;
    }
    return true;
  }

  void Finish() {
    ended_ = true;
    pos_ = len_ = 0;
  }

  const ChampionsFileCalls& calls_;
  int fd_;
  const std::filesystem::path& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
};

// Closes a descriptor that is being given up after a failure (its own close error would only
// hide the first one).
void Abandon(const ChampionsFileCalls& calls, int& fd) {
  if (fd >= 0) {
    calls.close(fd);
    fd = -1;
  }
}

// Control characters would end or split a line of the file, or end the file: they become
// blanks.
std::string WithoutControls(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) {
      c = ' ';
    }
  }
  return text;
}

// A line as the table keeps it: no control characters, at most kMaxChampionLineBytes bytes.
std::string TableLine(std::string text) {
  text = WithoutControls(std::move(text));
  if (text.size() > kMaxChampionLineBytes) {
    // A fresh string: one cut in place would keep the memory of the whole text.
    return text.substr(0, kMaxChampionLineBytes);
  }
  return text;
}

// The file that is really rewritten: a symbolic link is followed (also when it dangles), so that
// the link itself stays.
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
  return file;  // a loop of links: the rename reports it
}

// Writes all of `bytes`; false with errno set on a failure (a write of nothing counts as a full
// disk).
bool WriteAll(const ChampionsFileCalls& calls, int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = calls.write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the open file hold exactly `bytes` again, on disk; false if any step fails.
bool PutBack(const ChampionsFileCalls& calls, int fd, std::string_view bytes) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && ::ftruncate(fd, 0) == 0 && WriteAll(calls, fd, bytes) &&
         calls.fsync(fd) == 0;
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

}  // namespace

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

Champions::Champions(std::filesystem::path file) : Champions(std::move(file), {}) {}

Champions::Champions(std::filesystem::path file, ChampionsFileCalls calls)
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

void Champions::LoadChampions() {
  for (std::size_t i = 1; i <= kMaxChampions; ++i) {
    names_[i].clear();
    times_[i].clear();
  }
  count_ = 0;

  // Non-blocking, so that a named pipe under the file's name cannot hold up the start waiting
  // for a writer. On a regular file the flag changes nothing, so it stays for the reading.
  constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  int fd = calls_.open(file_.c_str(), kReadFlags, 0);
  if (fd < 0 && errno == ENOENT) {
    // The first start in this directory: the table starts empty in a new, empty file. Without
    // O_TRUNC nothing that appeared meanwhile is destroyed (and a pipe that did is not waited on).
    const int created =
        calls_.open(file_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (created < 0) {
      Fail(Step::Create, file_, errno);
    }
    if (calls_.close(created) != 0) {
      Fail(Step::Close, file_, errno);
    }
    fd = calls_.open(file_.c_str(), kReadFlags, 0);
  }
  if (fd < 0) {
    Fail(Step::OpenForReading, file_, errno);
  }
  // Only a regular file holds champions: a pipe or a socket may never end, nor does a device
  // such as /dev/zero, and a directory cannot be read at all.
  struct stat info {};
  if (calls_.fstat(fd, &info) != 0) {
    const int err = errno;
    Abandon(calls_, fd);
    Fail(Step::Read, file_, err);
  }
  if (!S_ISREG(info.st_mode)) {
    Abandon(calls_, fd);
    FailBecause(Step::Read, file_, NotRegularText(info.st_mode));
  }

  try {
    LineReader reader(calls_, fd, file_);
    std::string name;
    std::string time;
    // Only whole pairs count, and only the first ten: the rest of the file is left unread.
    while (count_ < kMaxChampions && !reader.AtEnd()) {
      reader.ReadLine(name);
      reader.ReadLine(time);
      ++count_;
      names_[count_] = std::move(name);
      times_[count_] = std::move(time);
    }
  } catch (...) {
    Abandon(calls_, fd);
    throw;
  }
  if (calls_.close(fd) != 0) {
    Fail(Step::Close, file_, errno);
  }
}

void Champions::CheckResult(GameWindow& window) {
  if (count_ < kMaxChampions || times_[0] < times_[kMaxChampions]) {
    window.SetButton17Enabled(true);
    window.ClickButton17();
  } else {
    window.SetFormVisible(FormId::Form5, true);
  }
}

void Champions::SetNewChampionName(std::string_view utf8) {
  // Cleaned before encoding (a byte below 32 is always a whole character in UTF-8), cut after it
  // (a Cyrillic letter takes two bytes in UTF-8 and one in the file).
  newName_ = TableLine(EncodeCp1251(WithoutControls(std::string(utf8))));
}

void Champions::RecordChampion(GameWindow& window) {
  window.SetButton17Enabled(false);
  InsertChampion();
  SaveChampions();
}

void Champions::InsertChampion() {
  std::size_t p = 1;
  while (p <= count_ && times_[p] < times_[0]) {
    ++p;
  }
  if (p <= kMaxChampions) {
    if (count_ < kMaxChampions) {
      ++count_;
    }
    for (std::size_t i = count_; i > p; --i) {
      times_[i] = std::move(times_[i - 1]);
      names_[i] = std::move(names_[i - 1]);
    }
    // The pending time comes from the clock; cleaned all the same, so the file stays readable.
    times_[p] = TableLine(std::move(times_[0]));
    names_[p] = std::move(newName_);
  }
  times_[0].clear();
  newName_.clear();
}

void Champions::SaveChampions() {
  std::string content;
  for (std::size_t i = 1; i <= count_; ++i) {
    content += names_[i];
    content += "\r\n";
    content += times_[i];
    content += "\r\n";
  }
  WriteFileAtomically(content);
}

void Champions::ClearChampions() {
  for (std::size_t i = 1; i <= kMaxChampions; ++i) {
    names_[i].clear();
    times_[i].clear();
  }
  count_ = 0;
  WriteFileAtomically({});
}

void Champions::WriteFileAtomically(std::string_view content) {
  const std::filesystem::path target = ResolveLinks(file_);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) {
    dir = ".";
  }

  // Only a regular file (or none yet) is replaced: a pipe, a device or a directory under the
  // name belongs to someone else and stays as it is.
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    FailBecause(Step::Replace, file_, NotRegularText(old.st_mode), true);
  }

  // The temporary file: hidden, next to the target so that the rename stays on one file system.
  static unsigned serial = 0;
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(++serial);
    temp = dir / name;
    fd = calls_.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    // The directory is at fault, not the file; the player is told which one.
    const int err = errno;
    const std::string refusal =
        Message(Step::Save, file_,
                "в каталоге «" + DirectoryText(dir) + "» нельзя создать временный файл (" +
                    CauseText(err) + ")");
    if (exists && DirectoryRefuses(err)) {
      RewriteInPlace(target, content, refusal);
      return;
    }
    throw ChampionsError(refusal + "." + kOldFileKept);
  }

  // From here every failure removes the temporary file and leaves the old one alone.
  const auto fail = [&](Step step, int err) {
    Abandon(calls_, fd);
    ::unlink(temp.c_str());
    Fail(step, file_, err, true);
  };

  // The new file keeps the old one's permissions and owner.
  if (exists) {
    ::fchmod(fd, old.st_mode & 07777);
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the content matters more than its owner.
    }
  }

  if (!WriteAll(calls_, fd, content)) {
    fail(Step::Write, errno);
  }
  if (calls_.fsync(fd) != 0) {
    fail(Step::Flush, errno);
  }
  const int closing = fd;
  fd = -1;
  if (calls_.close(closing) != 0) {
    fail(Step::Close, errno);
  }
  if (calls_.rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    // A sticky directory lets a player add files but not replace one of another user's.
    if (exists && DirectoryRefuses(err)) {
      ::unlink(temp.c_str());
      RewriteInPlace(target, content, Message(Step::Replace, file_, CauseText(err)));
      return;
    }
    fail(Step::Replace, err);
  }
  FlushDirectory(dir);
}

void Champions::RewriteInPlace(const std::filesystem::path& target, std::string_view content,
                               const std::string& refusal) {
  // Not created, not followed: only the regular file that is there may be rewritten.
  int fd = calls_.open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    throw ChampionsError(refusal + "." + kOldFileKept);
  }
  struct stat info {};
  if (calls_.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    Abandon(calls_, fd);
    throw ChampionsError(refusal + "." + kOldFileKept);
  }

  // The old bytes, to put back if the rewrite fails; one byte more than the bound tells a file
  // too large to be kept, which is then not touched at all.
  std::string previous(kMaxRewritableBytes + 1, '\0');
  std::size_t have = 0;
  while (have < previous.size()) {
    const ssize_t n = calls_.read(fd, previous.data() + have, previous.size() - have);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int err = errno;
      Abandon(calls_, fd);
      Fail(Step::Read, file_, err, true);
    }
    if (n == 0) {
      break;
    }
    have += static_cast<std::size_t>(n);
  }
  if (have > kMaxRewritableBytes) {
    Abandon(calls_, fd);
    throw ChampionsError(refusal + ", а переписать сам файл на месте нельзя: он больше " +
                         std::to_string(kMaxRewritableBytes) +
                         " байт, и при сбое его не удалось бы восстановить." + kOldFileKept);
  }
  previous.resize(have);

  // Emptying the file either happens or not; until it does the old file is whole.
  if (::lseek(fd, 0, SEEK_SET) != 0 || ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    Abandon(calls_, fd);
    Fail(Step::Write, file_, err, true);
  }
  const auto failAndPutBack = [&](Step step, int err) {
    const bool restored = PutBack(calls_, fd, previous);
    Abandon(calls_, fd);
    throw ChampionsError(Message(step, file_, CauseText(err)) + "." +
                         (restored ? kOldContentRestored : kOldContentLost));
  };
  if (!WriteAll(calls_, fd, content)) {
    failAndPutBack(Step::Write, errno);
  }
  if (calls_.fsync(fd) != 0) {
    failAndPutBack(Step::Flush, errno);
  }
  const int closing = fd;
  fd = -1;
  if (calls_.close(closing) != 0) {
    // The new table is already on disk; only the closing failed.
    throw ChampionsError(Message(Step::Close, file_, CauseText(errno)) +
                         ". Новая таблица в файл уже записана.");
  }
}

}  // namespace fifteen
