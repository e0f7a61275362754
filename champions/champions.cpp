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

// What failed, as it follows "Не удалось ".
enum class Step { OpenForReading, Create, Read, Write, Flush, Close, Replace };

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
  }
  return "обработать";
}

// A failure while the file is being rewritten leaves the old file as it was; the player is told.
[[noreturn]] void Fail(Step step, const std::filesystem::path& file, int err,
                       bool oldFileKept = false) {
  std::string message = std::string("Не удалось ") + StepText(step) + " файл рекордов «" +
                        file.string() + "»: " + CauseText(err) + ".";
  if (oldFileKept) {
    message += " Прежний файл рекордов не изменён.";
  }
  throw ChampionsError(message);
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

  int fd = calls_.open(file_.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0 && errno == ENOENT) {
    // The first start in this directory: the table starts empty in a new, empty file. Without
    // O_TRUNC nothing that appeared meanwhile is destroyed.
    const int created = calls_.open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (created < 0) {
      Fail(Step::Create, file_, errno);
    }
    if (calls_.close(created) != 0) {
      Fail(Step::Close, file_, errno);
    }
    fd = calls_.open(file_.c_str(), O_RDONLY | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    Fail(Step::OpenForReading, file_, errno);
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
    Fail(Step::Create, file_, errno, true);
  }

  // From here every failure removes the temporary file and leaves the old one alone.
  const auto fail = [&](Step step, int err) {
    Abandon(calls_, fd);
    ::unlink(temp.c_str());
    Fail(step, file_, err, true);
  };

  // The new file keeps the old one's permissions and owner.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the content matters more than its owner.
    }
  }

  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = calls_.write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      fail(Step::Write, n == 0 ? ENOSPC : errno);
    }
    written += static_cast<std::size_t>(n);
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
    fail(Step::Replace, errno);
  }
  FlushDirectory(dir);
}

}  // namespace fifteen
