// The champions file store with its system calls failing at chosen moments (the store built for
// the fault tests): every failure leaves the old file and says why by full paths; the ways
// around a folder that refuses; names swapped under the store; file systems without locks or
// unnamed files; the store's messages.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "champions/champions.h"
#include "champions/format.h"
#include "champions/store.h"
#include "champions/store/messages.h"
#include "fixtures/champions_tables.h"
#include "fixtures/store_faults.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;
using namespace ::fifteen::testing;

// Every test here puts the real calls back when it ends.
class RealCallsAfter : public ::testing::Test {
 protected:
  ~RealCallsAfter() override { sys::Calls() = sys::SystemCalls::Real(); }
};
using LoadChampions = RealCallsAfter;
using SaveChampions = RealCallsAfter;
using TwoGames = RealCallsAfter;
using Store = RealCallsAfter;

// `calls` on a file system whose flock() fails with `error` (ENOLCK: no such lock there).
sys::SystemCalls WithoutFlock(sys::SystemCalls calls = sys::SystemCalls::Real(),
                              int error = ENOLCK) {
  calls.flock = [error](int, int) {
    errno = error;
    return -1;
  };
  return calls;
}

// `calls` on a file system with neither flock() nor fcntl() locks.
sys::SystemCalls WithoutLocks(sys::SystemCalls calls = sys::SystemCalls::Real()) {
  calls = WithoutFlock(std::move(calls));
  calls.fcntl_lock = [](int, int, struct flock*) {
    errno = ENOLCK;
    return -1;
  };
  return calls;
}

// A store over `calls` (the real ones where a test leaves them), until the test ends.
std::unique_ptr<ChampionsStore> StoreOver(const fs::path& file,
                                          sys::SystemCalls calls = sys::SystemCalls::Real()) {
  sys::Calls() = std::move(calls);
  return std::make_unique<ChampionsStore>(file);
}

TEST_F(LoadChampions, NeverOpensAnExistingFileForWriting) {
  TempDir dir;
  const std::string bytes = FileOf(Ranked(12)) + "\r\n";
  WriteBytes(dir / "toppop.res", bytes);
  std::vector<int> flags;
  int writes = 0;
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.openat = [&flags](int at, const char* path, int f, mode_t mode) {
    flags.push_back(f);
    return ::openat(at, path, f, mode);
  };
  calls.write = [&writes](int, const void*, std::size_t) -> ssize_t {
    ++writes;
    errno = EBADF;
    return -1;
  };
  Champions table(StoreOver(dir / "toppop.res", calls));
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_EQ(table.ChampionCount(), 10);
  for (const int f : flags) {
    EXPECT_EQ(f & (O_ACCMODE | O_CREAT | O_TRUNC), O_RDONLY);
  }
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), bytes);
}

// A file that cannot be read whole at the start: its champions are never written over, and once
// it reads again they are all kept, with the result this game could not save meanwhile.
TEST_F(LoadChampions, AFileThatCouldNotBeReadIsNotWrittenOverUntilItCanBe) {
  TempDir dir;
  const std::string old = "Ann\r\n01:00\r\nBob\r\n02:00\r\nCid\r\n03:00\r\n";
  WriteBytes(dir / "toppop.res", old);
  bool broken = true;
  int opened = 0;
  int closed = 0;
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.openat = [&opened](int at, const char* path, int f, mode_t mode) {
    const int fd = ::openat(at, path, f, mode);
    opened += fd >= 0 ? 1 : 0;
    return fd;
  };
  calls.close = [&closed](int fd) {
    ++closed;
    return ::close(fd);
  };
  calls.read = [&broken](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (broken && ::lseek(fd, 0, SEEK_CUR) >= 15) {  // in the middle of Bob's time
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, broken ? 3 : size);
  };
  Champions table(StoreOver(dir / "toppop.res", calls));
  EXPECT_EQ(table.LoadChampions().Text(),
            Expected("Не удалось прочитать файл рекордов «%F»: ошибка ввода-вывода.",
                     dir / "toppop.res"));
  EXPECT_EQ(TableOf(table), (Pairs{{"Ann", "01:00"}})) << "the whole pairs before the failure";
  EXPECT_EQ(opened, closed) << "the file was left open";

  for (const bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "clearing" : "recording");
    ChampionsOutcome changed;
    if (clearing) {
      changed = table.ClearChampions();
    } else {
      table.PendingResult() = "00:30";
      table.SetNewChampionName("Dan");
      changed = table.RecordChampion().outcome;
    }
    EXPECT_EQ(changed.Text(),
              Expected("Не удалось прочитать файл рекордов «%F»: ошибка ввода-вывода. В файл "
                       "ничего не записано, чтобы не потерять чемпионов, которые в нём есть." +
                           std::string(clearing ? "" : kResultKept),
                       dir / "toppop.res"));
    EXPECT_EQ(ReadBytes(dir / "toppop.res"), old);
    EXPECT_EQ(TableOf(table), (Pairs{{"Dan", "00:30"}, {"Ann", "01:00"}}))
        << "the table shows the result it keeps, and what it had";
  }
  EXPECT_EQ(opened, closed) << "the file was left open";

  broken = false;
  table.PendingResult() = "02:30";
  table.SetNewChampionName("Eve");
  EXPECT_EQ(table.RecordChampion(), Recorded::Entered);
  const Pairs all = {
      {"Dan", "00:30"}, {"Ann", "01:00"}, {"Bob", "02:00"}, {"Eve", "02:30"}, {"Cid", "03:00"}};
  EXPECT_EQ(TableOf(table), all);
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), FileOf(all));
}

// Takes a shared lock on `fd` as the store does: with flock(), or an open file description lock.
bool HoldShared(int fd, bool withFlock) {
  if (withFlock) {
    return ::flock(fd, LOCK_SH) == 0;
  }
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &shared) == 0;
}

// A save killed between naming its new file and renaming it leaves that file; a later save
// removes it. Nothing else goes: not the temporary file of a save still running (it holds that
// file's lock), with flock() or with the locks of fcntl() where flock() is missing; not a
// player's backup, a link, a pipe or a second name of another file under such a name; not the
// temporary file of another file.
TEST_F(SaveChampions, RemovesOnlyTheTemporaryFilesOfKilledSaves) {
  const std::string dead = ".toppop.res.tmp-0123456789abcdef";
  const std::string live = ".toppop.res.tmp-fedcba9876543210";
  const std::string link = ".toppop.res.tmp-00000000000000aa";
  const std::string pipe = ".toppop.res.tmp-00000000000000bb";
  const std::string second = ".toppop.res.tmp-00000000000000cc";
  const std::string foreign = ".toppop.res.tmp-00000000000000dd";
  const bool asRoot = ::geteuid() == 0;  // only root can leave a file of another user
  enum class Locks { Flock, Fcntl, None };
  for (const Locks locks : {Locks::Flock, Locks::Fcntl, Locks::None}) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(locks == Locks::Flock   ? "flock"
                               : locks == Locks::Fcntl ? "no flock, fcntl locks"
                                                       : "no lock at all") +
                   (clearing ? ", clearing" : ", recording"));
      // Named almost as the game names its temporaries: too short, or not in hex digits.
      const std::string shortName = ".toppop.res.tmp-abcdef";
      const std::string notHex = ".toppop.res.tmp-0123456789abcdez";
      std::set<std::string> kept = {live,
                                    shortName,
                                    notHex,
                                    link,
                                    pipe,
                                    second,
                                    "mine",
                                    ".toppop.res.bak",
                                    ".toppop.res.tmp-4242-7",
                                    ".other.res.tmp-0123456789abcdef",
                                    "toppop.res"};
      if (asRoot) {
        kept.insert(foreign);
      }
      if (locks == Locks::None) {
        kept.insert(dead);  // a running save cannot be told from a dead one
      }
      TempDir dir;
      WriteBytes(dir / "toppop.res", FileOf(Ranked(2)));
      for (const std::string& name :
           {dead, live, shortName, notHex, std::string(".toppop.res.bak"),
            std::string(".toppop.res.tmp-4242-7"), std::string(".other.res.tmp-0123456789abcdef"),
            std::string("mine")}) {
        WriteBytes(dir / name, "half");
      }
      if (asRoot) {
        WriteBytes(dir / foreign, "half");
        ASSERT_EQ(::chown((dir / foreign).c_str(), 4242, 4242), 0);
      }
      fs::create_symlink("mine", dir / link);
      ASSERT_EQ(::mkfifo((dir / pipe).c_str(), 0600), 0);
      fs::create_hard_link(dir / "mine", dir / second);
      // The running save's hold on its temporary file, as the store takes it.
      const int running = ::open((dir / live).c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(running, 0);
      ASSERT_TRUE(HoldShared(running, locks != Locks::Fcntl)) << std::strerror(errno);
      const sys::SystemCalls calls = locks == Locks::Flock   ? sys::SystemCalls::Real()
                                     : locks == Locks::Fcntl ? WithoutFlock()
                                                             : WithoutLocks();
      Champions table(StoreOver(dir / "toppop.res", calls));
      EXPECT_EQ(table.LoadChampions(), kDone);
      if (clearing) {
        EXPECT_EQ(table.ClearChampions(), kDone);
      } else {
        EXPECT_EQ(table.SaveChampions(), kDone);
      }
      ::close(running);
      EXPECT_EQ(dir.Names(), kept);
      EXPECT_EQ(ReadBytes(dir / "mine"), "half");
    }
  }
}

// Names swapped under the sweep between its look at a dead temporary file and its removal: a
// file of another user put there as it is opened, or the player's own backup put there once
// its lock is taken. Neither is removed.
TEST_F(SaveChampions, TheSweepRemovesNothingSwappedInUnderADeadFilesName) {
  const std::string dead = ".toppop.res.tmp-0123456789abcdef";
  for (const bool atTheLock : {false, true}) {
    SCOPED_TRACE(atTheLock ? "the player's backup, at the lock" : "another's file, at the open");
    if (!atTheLock && ::geteuid() != 0) {
      std::printf("skipped: a file of another user needs root\n");
      continue;
    }
    TempDir dir;
    WriteBytes(dir / "toppop.res", FileOf(Ranked(2)));
    WriteBytes(dir / dead, "half");
    WriteBytes(dir / "swap", "kept");
    if (!atTheLock) {
      ASSERT_EQ(::chown((dir / "swap").c_str(), 4242, 4242), 0);
    }
    const auto swap = [&dir, &dead] { fs::rename(dir / "swap", dir / dead); };
    sys::SystemCalls calls = sys::SystemCalls::Real();
    if (atTheLock) {
      calls.flock = [&](int fd, int how) {
        const int result = ::flock(fd, how);
        if (fs::exists(dir / "swap") && (how & LOCK_EX) != 0 && result == 0) {
          struct stat locked {};
          struct stat named {};
          if (::fstat(fd, &locked) == 0 && ::stat((dir / dead).c_str(), &named) == 0 &&
              locked.st_ino == named.st_ino) {
            swap();
          }
        }
        return result;
      };
    } else {
      calls.openat = [&](int at, const char* name, int flags, mode_t mode) {
        if (std::string(name) == dead && fs::exists(dir / "swap")) {
          swap();
        }
        return ::openat(at, name, flags, mode);
      };
    }
    Champions table(StoreOver(dir / "toppop.res", calls));
    EXPECT_EQ(table.ClearChampions(), kDone);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{dead, "toppop.res"}));
    EXPECT_EQ(ReadBytes(dir / dead), "kept");
  }
}

TEST_F(SaveChampions, AnInjectedFaultLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    void (*breakIt)(sys::SystemCalls&);
    const char* message;
  };
  const Case cases[] = {
      {"the disk fills up after 7 bytes", [](sys::SystemCalls& c) { c.write = FillingUpAfter(7); },
       "Не удалось записать файл рекордов «%»: на диске не осталось места."},
      {"the flush to disk fails",
       [](sys::SystemCalls& c) {
         c.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "Не удалось сохранить на диск файл рекордов «%»: ошибка ввода-вывода."},
      {"the rename fails",
       [](sys::SystemCalls& c) {
         c.renameat = [](int, const char*, int, const char*) {
           errno = EIO;
           return -1;
         };
       },
       "Не удалось заменить файл рекордов «%»"},
      {"the temporary file cannot be created",
       [](sys::SystemCalls& c) {
         c.openat = [](int at, const char* path, int flags, mode_t mode) {
           if (MakesANewFile(flags)) {
             errno = EROFS;
             return -1;
           }
           return ::openat(at, path, flags, mode);
         };
       },
       "Не удалось сохранить файл рекордов «%»: в каталоге «@» нельзя создать временный файл "
       "(файловая система доступна только для чтения)."},
  };
  for (const Case& c : cases) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughLink ? ", through a symbolic link" : ""));
      TempDir dir;
      const std::string old = FileOf(Ranked(3));
      const fs::path real = dir / (throughLink ? "real.res" : "toppop.res");
      WriteBytes(real, old);
      if (throughLink) {
        fs::create_symlink("real.res", dir / "toppop.res");
      }
      const std::set<std::string> names = dir.Names();
      sys::SystemCalls calls = sys::SystemCalls::Real();
      c.breakIt(calls);
      Champions table(StoreOver(dir / "toppop.res", calls));
      EXPECT_EQ(table.LoadChampions(), kDone);
      const std::string failed = RecordAndFail(table);
      std::string expected = c.message;
      expected.replace(expected.find('%'), 1, (dir / "toppop.res").string());
      if (const std::size_t at = expected.find('@'); at != std::string::npos) {
        expected.replace(at, 1, dir.Path().string());
      }
      EXPECT_EQ(failed.rfind(expected, 0), 0u) << failed;
      EXPECT_NE(failed.find("Прежний файл рекордов не изменён."), std::string::npos);
      EXPECT_EQ(ReadBytes(real), old);
      EXPECT_EQ(dir.Names(), names);
      EXPECT_EQ(fs::is_symlink(dir / "toppop.res"), throughLink);
    }
  }
}

TEST_F(SaveChampions, ANameThatCannotBeWrittenIsReportedByFullPathsAndLeftAlone) {
  struct Case {
    const char* name;
    const char* file;  // relative to the working directory, as the game names it
    void (*make)(const TempDir&);
    const char* message;
  };
  const Case cases[] = {
      {"the file is a directory", "toppop.res",
       [](const TempDir& d) {
         fs::create_directory(d / "toppop.res");
         WriteBytes(d / "toppop.res" / "inside", "x");
       },
       "Не удалось записать файл рекордов «%F»: это каталог, а не файл. Он оставлен как есть."},
      {"the directory is missing", "gone/toppop.res", [](const TempDir&) {},
       "Не удалось создать файл рекордов «%F»: в каталоге «%D» нельзя создать файл (нет такого "
       "файла или каталога)."},
      {"a loop of symbolic links", "toppop.res",
       [](const TempDir& d) { fs::create_symlink("toppop.res", d / "toppop.res"); },
       "Не удалось открыть файл рекордов «%F»: символические ссылки замкнуты в петлю."},
  };
  for (const Case& c : cases) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (clearing ? ", clearing" : ", recording"));
      TempDir dir;
      c.make(dir);
      const std::set<std::string> names = dir.Names();
      const fs::file_type type = fs::symlink_status(dir / c.file).type();
      InDirectory(dir.Path(), [&] {
        Champions table(c.file);
        EXPECT_EQ(ClearOrRecord(table, clearing).Text(),
                  Expected(c.message, dir / c.file, /*recording=*/!clearing));
      });
      EXPECT_EQ(dir.Names(), names);
      EXPECT_EQ(fs::symlink_status(dir / c.file).type(), type);
    }
  }
}

// A small tmpfs over `at`, mounted in a private mount namespace of this test process so that
// nothing outside it sees the mount, and unmounted when it goes. Needs root (or a user
// namespace); where it cannot be had, `skipped` says why.
struct PrivateTmpfs {
  PrivateTmpfs(const fs::path& where, const char* options) : at(where) {
    if (::unshare(CLONE_NEWNS) != 0) {
      const std::string why = std::strerror(errno);
      skipped = "no private mount namespace here (unshare: " + why + ")";
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               ::mount("fifteen-test", at.c_str(), "tmpfs", 0, options) != 0) {
      const std::string why = std::strerror(errno);
      skipped = "cannot mount a small tmpfs here (" + why + ")";
    } else {
      mounted = true;
    }
  }
  PrivateTmpfs(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;
  ~PrivateTmpfs() {
    if (mounted)
      ::umount2(at.c_str(), MNT_DETACH);
  }
  const fs::path& at;
  bool mounted = false;
  std::string skipped;
};

// A real full disk, on a tiny private tmpfs; where there is none, the injected full disk above
// covers the same path.
TEST_F(SaveChampions, ARealFullDiskLeavesTheOldFile) {
  TempDir dir;
  const PrivateTmpfs disk(dir.Path(), "size=64k");
  if (!disk.skipped.empty())
    GTEST_SKIP() << disk.skipped;

  const std::string old = FileOf(Ranked(3));
  WriteBytes(dir / "toppop.res", old);
  Champions table(dir / "toppop.res");
  EXPECT_EQ(table.LoadChampions(), kDone);
  // Fill the disk to the last byte.
  {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  table.PendingResult() = "00:01";
  table.SetNewChampionName(std::string(kMaxChampionLineBytes, 'A'));
  const std::string message = Told(table.RecordChampion().outcome);
  EXPECT_NE(message.find("на диске не осталось места"), std::string::npos)
      << "the save reported success on a full disk: " << message;
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), old);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"filler", "toppop.res"}));
}

// A real disk with no free inode (a tmpfs of a few inodes, mounted as above): no temporary file
// can be made, but the file itself takes the new table.
TEST_F(SaveChampions, ARealDiskWithNoFreeInodeRewritesTheFileInPlace) {
  TempDir dir;
  const PrivateTmpfs disk(dir.Path(), "size=64k,nr_inodes=8");
  if (!disk.skipped.empty())
    GTEST_SKIP() << disk.skipped;
  WriteBytes(dir / "toppop.res", FileOf(Ranked(3)));
  int filled = 0;
  for (;; ++filled) {
    const int fd = ::open((dir / ("f" + std::to_string(filled))).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
      break;
    }
    ::close(fd);
  }
  Champions table(dir / "toppop.res");
  EXPECT_EQ(table.LoadChampions(), kDone);
  table.PendingResult() = "00:01";
  table.SetNewChampionName("Ann");
  EXPECT_EQ(table.RecordChampion(), Recorded::Entered);
  Pairs expected = Ranked(3);
  expected.insert(expected.begin(), {"Ann", "00:01"});
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), FileOf(expected));
  EXPECT_EQ(table.ClearChampions(), kDone);
  EXPECT_EQ(ReadBytes(dir / "toppop.res"), "");
  EXPECT_EQ(dir.Names().size(), static_cast<std::size_t>(filled) + 1);
}

// The new file of a save is born private: from the call that makes it, no one but the player
// may open it (a descriptor opened in a moment of wider permissions would read every later
// write), whatever the umask, with unnamed temporary files or named ones. It ends with the old
// file's permissions.
TEST_F(SaveChampions, TheNewFileIsBornPrivateAndEndsWithTheOldFilesPermissions) {
  for (const bool unnamed : {true, false}) {
    for (const fs::perms old : {fs::perms(0600), fs::perms(0644), fs::perms(0660)}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + " temporary file, old " +
                   std::to_string(static_cast<int>(old)));
      TempDir dir;
      const fs::path file = dir / "toppop.res";
      WriteBytes(file, FileOf(Ranked(2)));
      fs::permissions(file, old);
      std::vector<mode_t> born;
      sys::SystemCalls calls = sys::SystemCalls::Real();
      calls.openat = [&born, unnamed](int at, const char* name, int flags, mode_t mode) {
        if (!unnamed && (flags & O_TMPFILE) == O_TMPFILE) {
          errno = EOPNOTSUPP;
          return -1;
        }
        const int fd = ::openat(at, name, flags, mode);
        struct stat info {};
        if (fd >= 0 && MakesANewFile(flags) && ::fstat(fd, &info) == 0) {
          born.push_back(info.st_mode & 07777);
        }
        return fd;
      };
      const mode_t before = ::umask(0);
      Champions table(StoreOver(file, calls));
      EXPECT_EQ(table.LoadChampions(), kDone);
      EXPECT_EQ(table.ClearChampions(), kDone);
      ::umask(before);
      ASSERT_EQ(born.size(), 1u);
      EXPECT_EQ(born[0] & 077, 0u) << std::oct << born[0];
      EXPECT_EQ(fs::status(file).permissions(), old);
      EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
    }
  }
}

ino_t InodeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_ino;
}

TEST_F(SaveChampions, WhenTheDirectoryRefusesAReplacementTheFileIsRewrittenInPlace) {
  // EPERM: a sticky folder and a file of another user; EBUSY and EXDEV: a file mounted on its
  // own; ENOSPC and EDQUOT from a new file: no free inode, or the player's quota of them used.
  const std::pair<const char*, sys::SystemCalls> refusals[] = {
      {"no temporary file (EACCES)", RefusingNewFiles(EACCES)},
      {"no temporary file (EPERM)", RefusingNewFiles(EPERM)},
      {"no free inode (ENOSPC)", RefusingNewFiles(ENOSPC)},
      {"no inode left in the quota (EDQUOT)", RefusingNewFiles(EDQUOT)},
      {"no rename (EPERM)", RefusingRenames(EPERM)},
      {"no rename (EBUSY)", RefusingRenames(EBUSY)},
      {"no rename (EXDEV)", RefusingRenames(EXDEV)},
  };
  for (const auto& [refusal, calls] : refusals) {
    for (const bool clearing : {false, true}) {
      for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(std::string(refusal) + (clearing ? ", clearing" : ", recording") +
                     (throughLink ? ", through a symbolic link" : ""));
        TempDir dir;
        const fs::path real = dir / (throughLink ? "real.res" : "toppop.res");
        WriteBytes(real, FileOf(Ranked(3)));
        fs::permissions(real, fs::perms(0604));
        if (throughLink) {
          fs::create_symlink("real.res", dir / "toppop.res");
        }
        const std::set<std::string> names = dir.Names();
        const ino_t inode = InodeOf(real);
        Champions table(StoreOver(dir / "toppop.res", calls));
        EXPECT_EQ(table.LoadChampions(), kDone);
        Pairs expected;
        if (clearing) {
          EXPECT_EQ(table.ClearChampions(), kDone);
        } else {
          table.PendingResult() = "00:01";
          table.SetNewChampionName("Ann");
          EXPECT_EQ(table.RecordChampion().outcome, kDone);
          expected = Ranked(3);
          expected.insert(expected.begin(), {"Ann", "00:01"});
        }
        EXPECT_EQ(TableOf(table), expected);
        EXPECT_EQ(ReadBytes(real), FileOf(expected));
        EXPECT_EQ(InodeOf(real), inode) << "the file was replaced, not rewritten";
        EXPECT_EQ(fs::status(real).permissions(), fs::perms(0604));
        EXPECT_EQ(dir.Names(), names) << "a temporary file was left";
        EXPECT_EQ(fs::is_symlink(dir / "toppop.res"), throughLink);
      }
    }
  }
}

// Rewriting in place, a disk without room for the new table (as the file system promises room
// ahead) is found before a byte is written: the old file is untouched, not written and put back.
TEST_F(SaveChampions, AFullDiskIsFoundBeforeTheFileIsRewrittenInPlace) {
  for (const int err : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(err);
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    sys::SystemCalls calls = RefusingNewFiles();
    calls.fallocate = [err](int, int, off_t, off_t) {
      errno = err;
      return -1;
    };
    int writes = 0;
    calls.write = [&writes](int fd, const void* buffer, std::size_t size) {
      ++writes;
      return ::write(fd, buffer, size);
    };
    Champions table(StoreOver(file, calls));
    std::string message = Told(ClearOrRecord(table, false));
    EXPECT_EQ(message, Expected("Не удалось записать файл рекордов «%F»: " +
                                    store_text::Cause(err) + ". Прежний файл рекордов не изменён.",
                                file, true));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(ReadBytes(file), FileOf(Ranked(2)));
  }
}

TEST_F(SaveChampions, AFailedRewriteInPlacePutsTheOldBytesBackAndSaysSo) {
  // Faults on top of a directory that refuses the temporary file.
  struct Case {
    const char* name;
    std::function<void(sys::SystemCalls&)> breakIt;
    const char* message;
    bool restored;
  };
  const Case cases[] = {
      {"the disk fills up half-way",
       [](sys::SystemCalls& c) { c.write = FillingUpAfter(7, /*freedOnFailure=*/true); },
       "Не удалось записать файл рекордов «%»: на диске не осталось места. Прежнее содержимое "
       "файла рекордов восстановлено.",
       true},
      {"the first flush to disk fails",
       [](sys::SystemCalls& c) {
         c.fsync = [failed = false](int fd) mutable {
           if (!failed) {
             failed = true;
             errno = EIO;
             return -1;
           }
           return ::fsync(fd);
         };
       },
       "Не удалось сохранить на диск файл рекордов «%»: ошибка ввода-вывода. Прежнее "
       "содержимое файла рекордов восстановлено.",
       true},
      {"a write that writes nothing (a full disk that says so by writing no byte)",
       [](sys::SystemCalls& c) {
         c.write = [first = true](int fd, const void* bytes, std::size_t size) mutable {
           return std::exchange(first, false) ? ssize_t{0} : ::write(fd, bytes, size);
         };
       },
       "Не удалось записать файл рекордов «%»: на диске не осталось места. Прежний файл "
       "рекордов не изменён.",
       true},
      {"every write fails",
       [](sys::SystemCalls& c) {
         c.write = [](int, const void*, std::size_t) {
           errno = EIO;
           return ssize_t{-1};
         };
       },
       "Не удалось записать файл рекордов «%»: ошибка ввода-вывода. Прежний файл рекордов не "
       "изменён.",
       true},
      {"the disk fills up half-way for good",
       [](sys::SystemCalls& c) { c.write = FillingUpAfter(7); },
       "Не удалось записать файл рекордов «%»: на диске не осталось места. Прежнее содержимое "
       "файла рекордов восстановить не удалось: файл может быть неполным.",
       false},
      {"the old file cannot be read again for keeping",
       [](sys::SystemCalls& c) {
         // Loading and the save's reading again start at the beginning once each; the third
         // start is the copy kept for putting back.
         c.read = [starts = 0](int fd, void* b, std::size_t n) mutable {
           if (::lseek(fd, 0, SEEK_CUR) == 0 && ++starts == 3) {
             errno = EIO;
             return ssize_t{-1};
           }
           return ::read(fd, b, n);
         };
       },
       "Не удалось прочитать файл рекордов «%»: ошибка ввода-вывода. Прежний файл рекордов не "
       "изменён.",
       true},
  };
  for (const Case& c : cases) {
    for (const bool largest : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (largest ? ", the largest file the game writes" : ""));
      TempDir dir;
      const std::string old = largest ? LargestFile() : FileOf(Ranked(3));
      WriteBytes(dir / "toppop.res", old);
      sys::SystemCalls calls = RefusingNewFiles();
      c.breakIt(calls);
      Champions table(StoreOver(dir / "toppop.res", calls));
      EXPECT_EQ(table.LoadChampions(), kDone);
      std::string expected = c.message;
      expected.replace(expected.find('%'), 1, (dir / "toppop.res").string());
      EXPECT_EQ(RecordAndFail(table), expected);
      if (c.restored) {
        EXPECT_EQ(ReadBytes(dir / "toppop.res"), old);
      } else {
        // Never emptied first: only the bytes written before the failure are new.
        Pairs recorded = largest ? PairsOf(ParseChampions(old)) : Ranked(3);
        recorded.insert(recorded.begin(), {"Ann", "00:01"});
        recorded.resize(std::min<std::size_t>(recorded.size(), 10));
        EXPECT_EQ(ReadBytes(dir / "toppop.res"), FileOf(recorded).substr(0, 7) + old.substr(7));
      }
      EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
    }
  }
}

TEST_F(SaveChampions, WithNoTemporaryFileAndNoRewriteInPlaceTheDirectoryIsNamed) {
  const std::string tooLarge = LargestFile() + "\x1a";  // reads as the same table
  struct Case {
    const char* name;
    std::string old;
    sys::SystemCalls calls = sys::SystemCalls::Real();
    const char* message;
  };
  sys::SystemCalls fileLockedToo = RefusingNewFiles();
  fileLockedToo.openat = [](int at, const char* path, int flags, mode_t mode) {
    if ((flags & (O_CREAT | O_ACCMODE)) != O_RDONLY && (flags & O_DIRECTORY) == 0) {
      errno = EACCES;
      return -1;
    }
    return ::openat(at, path, flags, mode);
  };
  const std::string bound = std::to_string(2 * 10 * (kMaxChampionLineBytes + 2));
  const Case cases[] = {
      {"the file cannot be written either", FileOf(Ranked(3)), fileLockedToo,
       "Не удалось записать файл рекордов «%»: нет права записывать в этот файл. Прежний файл "
       "рекордов не изменён."},
      {"the file is larger than the game writes", tooLarge, RefusingNewFiles(),
       "Не удалось сохранить файл рекордов «%»: в каталоге «@» нельзя создать временный файл "
       "(доступ запрещён), а переписать сам файл на месте нельзя: он больше # байт, и при сбое "
       "его не удалось бы восстановить. Прежний файл рекордов не изменён."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "toppop.res", c.old);
    Champions table(StoreOver(dir / "toppop.res", c.calls));
    EXPECT_EQ(table.LoadChampions(), kDone);
    std::string expected = c.message;
    expected.replace(expected.find('%'), 1, (dir / "toppop.res").string());
    if (const std::size_t at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, dir.Path().string());
    }
    if (const std::size_t at = expected.find('#'); at != std::string::npos) {
      expected.replace(at, 1, bound);
    }
    EXPECT_EQ(RecordAndFail(table), expected);
    EXPECT_EQ(ReadBytes(dir / "toppop.res"), c.old);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
  }
}

// Two games in one directory, one after the other: each save is made on what the other saved.
TEST_F(TwoGames, EachSavesOnWhatTheOtherSavedAndAClearHoldsForBoth) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced whole");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf({{"Old", "00:07"}}));
    const auto calls = [inPlace] {
      return inPlace ? RefusingNewFiles() : sys::SystemCalls::Real();
    };
    Champions early(StoreOver(file, calls()));  // started first
    Champions late(StoreOver(file, calls()));
    EXPECT_EQ(early.LoadChampions(), kDone);
    EXPECT_EQ(late.LoadChampions(), kDone);

    late.PendingResult() = "00:02";
    late.SetNewChampionName("Альфа");
    EXPECT_EQ(late.RecordChampion(), Recorded::Entered);
    early.PendingResult() = "00:05";
    early.SetNewChampionName("Бета");
    EXPECT_EQ(early.RecordChampion(), Recorded::Entered);
    const Pairs both = {
        {"\xC0\xEB\xFC\xF4\xE0", "00:02"}, {"\xC1\xE5\xF2\xE0", "00:05"}, {"Old", "00:07"}};
    EXPECT_EQ(ReadBytes(file), FileOf(both));
    EXPECT_EQ(TableOf(early), both) << "the table shows what was written";

    EXPECT_EQ(late.ClearChampions(), kDone);
    early.PendingResult() = "00:09";
    early.SetNewChampionName("Gamma");
    EXPECT_EQ(early.RecordChampion(), Recorded::Entered);
    EXPECT_EQ(ReadBytes(file), FileOf({{"Gamma", "00:09"}})) << "the cleared ones came back";
    EXPECT_EQ(TableOf(early), (Pairs{{"Gamma", "00:09"}}));
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
  }
}

// --- The store's messages ---

TEST(StoreMessages, EachTextReadsAsThePlayerSeesIt) {
  namespace text = store_text;
  const fs::path file = "/home/ann/game/toppop.res";
  const std::pair<std::string, std::string> cases[] = {
      {text::Failure(text::Step::Save, file, text::Cause(ENOSPC), text::kOldFileKept),
       "Не удалось сохранить файл рекордов «/home/ann/game/toppop.res»: на диске не осталось "
       "места. Прежний файл рекордов не изменён."},
      {text::Failure(text::Step::Flush, file, text::Cause(EIO)),
       "Не удалось сохранить на диск файл рекордов «/home/ann/game/toppop.res»: ошибка "
       "ввода-вывода."},
      {text::Failure(text::Step::Open, "/home/ann/game/./x/../toppop.res", text::Cause(ELOOP)),
       "Не удалось открыть файл рекордов «/home/ann/game/toppop.res»: символические ссылки "
       "замкнуты в петлю."},
      {text::Cause(EBUSY), "файл или устройство заняты"},
      {text::Cause(12345), "системная ошибка с кодом 12345"},
      {text::NotRegular(S_IFIFO), "это именованный канал, а не обычный файл"},
      {text::NotRegular(S_IFCHR), "это устройство, а не обычный файл"},
      {text::NotRegular(S_IFSOCK), "это сокет, а не обычный файл"},
      {text::NotRegular(S_IFDIR), "это каталог, а не файл"},
      {text::CannotCreateIn("/home/ann/game/", EACCES),
       "в каталоге «/home/ann/game» нельзя создать файл (доступ запрещён)"},
      {text::CannotCreateTemporaryIn("/tmp", EROFS),
       "в каталоге «/tmp» нельзя создать временный файл (файловая система доступна только для "
       "чтения)"},
      {text::Busy(5, std::nullopt),
       "файл больше 5 секунд занят другой программой или другой копией игры"},
      {text::Busy(5, text::LockHolder{true, "fifteen", 77}),
       "файл больше 5 секунд занят другой копией игры (процесс 77)"},
      {text::Busy(5, text::LockHolder{false, "flock", 78}),
       "файл больше 5 секунд занят программой «flock» (процесс 78)"},
      {text::TooLargeToRewrite("Не удалось заменить файл рекордов «/t/toppop.res»: доступ "
                               "запрещён.",
                               100),
       "Не удалось заменить файл рекордов «/t/toppop.res»: доступ запрещён, а переписать сам файл "
       "на месте нельзя: он больше 100 байт, и при сбое его не удалось бы восстановить."},
      {text::Failure(text::Step::Open, file, text::ForeignLink(), text::kLinkLeftAlone),
       "Не удалось открыть файл рекордов «/home/ann/game/toppop.res»: это символическая ссылка "
       "другого пользователя в общем каталоге, куда могут писать другие пользователи, и по такой "
       "ссылке игра "
       "не переходит. Ссылка оставлена как есть."},
      {text::NoLockWorks(file),
       "Файловая система файла рекордов «/home/ann/game/toppop.res» не даёт заблокировать файл. "
       "Игра перечитывает файл после каждой своей записи и повторяет запись, если её затёрла "
       "другая копия игры, но две копии, играющие в этой папке одновременно, могут переписать "
       "друг другу таблицу."},
      {text::RewrittenInPlaceLong(file, 4096),
       "Файл рекордов «/home/ann/game/toppop.res» нельзя заменить новым, и он переписан на "
       "месте. Таблица в нём длиннее 4 КиБ: если игру снимут во время такой записи, файл может "
       "остаться наполовину новым."},
  };
  for (const auto& [made, expected] : cases) {
    EXPECT_EQ(made, expected);
  }
}

// Whatever errno a call of the store meets, the player reads its cause in Russian words: no
// English text of the system's, no bare "Stale file handle".
TEST(StoreMessages, EveryCauseIsInRussianWords) {
  for (int err = 1; err <= 140; ++err) {
    SCOPED_TRACE(err);
    const std::string cause = store_text::Cause(err);
    EXPECT_FALSE(cause.empty());
    for (const char c : cause) {
      EXPECT_FALSE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << cause;
    }
  }
  EXPECT_EQ(store_text::Cause(ESTALE),
            "файл на сетевом диске устарел: его заменили или удалили с другой машины");
}

// Names from outside the game (a process's, a file's) are shown with every control character,
// direction mark or override and byte that is not UTF-8 replaced, so that none breaks the
// message's line or quotes or turns the game's own words around; other letters stay.
TEST(StoreMessages, NamesFromOutsideCannotBreakOrTurnTheMessage) {
  namespace text = store_text;
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const std::pair<std::string, std::string> cases[] = {
      {"game\n\xC2\xBB \xE2\x80\xAEok", "game" + r + "\xC2\xBB " + r + "ok"},
      {"tab\there\r\x1b[31m", "tab" + r + "here" + r + r + "[31m"},
      {"\xE2\x81\xA6isolate\xE2\x81\xA9\xE2\x80\x8F", r + "isolate" + r + r},
      {"c1\xC2\x85line\xE2\x80\xA8sep", "c1" + r + "line" + r + "sep"},
      {"bad\xFF\xC0\x80utf\xED\xA0\x80", "bad" + r + r + r + "utf" + r + r + r},
      {"Рекорды игры 15 \xF0\x9F\x98\x80", "Рекорды игры 15 \xF0\x9F\x98\x80"},
  };
  for (const auto& [raw, shown] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(text::Printable(raw), shown);
    EXPECT_EQ(text::Busy(5, text::LockHolder{false, raw, 42}),
              "файл больше 5 секунд занят программой «" + shown + "» (процесс 42)");
    EXPECT_EQ(text::FullPath(fs::path("/home/ann") / raw / "toppop.res"),
              "/home/ann/" + shown + "/toppop.res");
  }
}

// --- Names swapped under the store ---

// A name swapped at the moment the lock is taken: `swap` runs in the first exclusive flock().
sys::SystemCalls SwappingAtTheLock(std::function<void()> swap) {
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.flock = [swap = std::move(swap), done = false](int fd, int how) mutable {
    const int result = ::flock(fd, how);
    if (!done && (how & LOCK_EX) != 0) {
      done = true;
      swap();
    }
    return result;
  };
  return calls;
}

// Another copy's save finished while this one waited for the lock: the name leads to a new file
// by the time the lock on the old one is taken. The save is made on the new file's table.
TEST_F(SaveChampions, AFileReplacedWhileTheLockWasAwaitedIsReadAgain) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf({{"Old", "00:09"}}));
  Champions table(
      StoreOver(file, SwappingAtTheLock([&] {
                  WriteBytes(dir / "other", FileOf({{"Other", "00:05"}, {"Old", "00:09"}}));
                  fs::rename(dir / "other", file);
                })));
  table.PendingResult() = "00:07";
  table.SetNewChampionName("Ann");
  EXPECT_EQ(table.RecordChampion(), Recorded::Entered);
  const Pairs all = {{"Other", "00:05"}, {"Ann", "00:07"}, {"Old", "00:09"}};
  EXPECT_EQ(ReadBytes(file), FileOf(all));
  EXPECT_EQ(TableOf(table), all);
}

// Another program replaces the file every time this copy has locked it (each lock takes it
// 0.1 s on the test's clock): the name never stays with the locked file, and after the
// patience the player is told so, nothing written.
TEST_F(SaveChampions, AFileReplacedAllTheTimeIsGivenUpAfterThePatience) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  int swaps = 0;
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.now = [now] { return *now; };
  calls.sleep = [now](std::chrono::milliseconds pause) { *now += pause; };
  calls.flock = [&, now](int fd, int how) {
    const int result = ::flock(fd, how);
    if (result == 0 && (how & LOCK_EX) != 0) {
      *now += std::chrono::milliseconds(100);
      ++swaps;
      WriteBytes(dir / "new", FileOf(Ranked(1)));
      fs::rename(dir / "new", file);
    }
    return result;
  };
  Champions table(StoreOver(file, calls));
  std::string message = Told(table.ClearChampions());
  EXPECT_EQ(message, Expected("Не удалось сохранить файл рекордов «%F»: файл всё время "
                              "заменяется другой программой. Прежний файл рекордов не изменён.",
                              file));
  EXPECT_GE(swaps, 40);
  EXPECT_EQ(ReadBytes(file), FileOf(Ranked(1)));
}

// In a sticky folder every user may write, another user waits until the save holds the lock and
// renames a link to the player's own file over the name; or the link was there from the start.
// The player's file is never written, its permissions never change, and the link stays.
TEST_F(SaveChampions, ALinkOfAnotherUserInAStickyFolderIsNeverFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a link of another user needs root to be made (lchown)";
  }
  const uid_t neighbour = 4242;
  for (const bool planted : {false, true}) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(planted ? "planted before" : "swapped in at the lock") +
                   (clearing ? ", clearing" : ", recording"));
      TempDir home;
      TempDir shared;
      fs::permissions(shared.Path(), fs::perms(01777));
      const fs::path profile = home / ".profile";
      WriteBytes(profile, "PATH=/usr/bin\n");
      fs::permissions(profile, fs::perms(0644));
      const fs::path file = shared / "toppop.res";
      const auto plantLink = [&](const fs::path& at) {
        fs::create_symlink(profile, at);
        ASSERT_EQ(::lchown(at.c_str(), neighbour, neighbour), 0);
      };
      if (planted) {
        plantLink(file);
      } else {
        WriteBytes(file, FileOf(Ranked(2)));
        ASSERT_EQ(::chown(file.c_str(), neighbour, neighbour), 0);
        fs::permissions(file, fs::perms(0666));
      }
      Champions table(StoreOver(file, SwappingAtTheLock([&] {
                                  plantLink(shared / "swap");
                                  fs::rename(shared / "swap", file);
                                })));
      // The player is an ordinary user, not the neighbour and not the folder's owner (root).
      sys::Calls().geteuid = [] { return uid_t{1000}; };
      std::string message = Told(ClearOrRecord(table, clearing));
      EXPECT_EQ(
          message,
          Expected(
              "Не удалось открыть файл рекордов «%F»: это символическая ссылка другого "
              "пользователя в общем каталоге, куда могут писать другие пользователи, и по такой "
              "ссылке игра не переходит. Ссылка оставлена как есть.",
              file, !clearing));
      EXPECT_EQ(ReadBytes(profile), "PATH=/usr/bin\n");
      EXPECT_EQ(fs::status(profile).permissions(), fs::perms(0644));
      EXPECT_TRUE(fs::is_symlink(file));
      EXPECT_EQ(TempDir::NamesIn(home.Path()), std::set<std::string>{".profile"});
    }
  }
}

// In a sticky folder of someone else, a link of a third user is swapped in at the very moment
// the store opens a name it has just looked at: the file's own name, or a folder's on the way.
// Nothing is ever opened through that link (no descriptor of the player's private file or
// folder), and the player is told of the link.
TEST_F(SaveChampions, ALinkSwappedInAtTheOpenIsNeverOpenedThrough) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a folder and a link of other users need root to be made";
  }
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder on the way" : "the file's own name");
    TempDir home;
    TempDir shared;
    fs::create_directory(home / "private");
    const fs::path victim = home / "private" / "toppop.res";
    WriteBytes(victim, "PATH=/usr/bin\n");
    const fs::path swapped = folder ? shared / "game" : shared / "game" / "toppop.res";
    fs::create_directory(shared / "game");
    WriteBytes(shared / "game" / "toppop.res", FileOf(Ranked(1)));
    fs::permissions(shared / "game", fs::perms(01777));
    ASSERT_EQ(::chown((shared / "game").c_str(), 4444, 4444), 0);
    fs::permissions(shared.Path(), fs::perms(01777));
    ASSERT_EQ(::chown(shared.Path().c_str(), 4444, 4444), 0);
    const fs::path target = folder ? home / "private" : victim;
    const auto inodeOf = [](const fs::path& p) {
      struct stat info {};
      ::stat(p.c_str(), &info);
      return info.st_ino;
    };
    const ino_t forbidden = inodeOf(target);
    bool openedThrough = false;
    sys::SystemCalls calls = sys::SystemCalls::Real();
    calls.openat = [&, done = false](int at, const char* name, int flags, mode_t mode) mutable {
      if (!done && name == swapped.filename().string()) {
        done = true;  // the third user (the test, root) swaps the link in
        fs::rename(swapped, shared / "old");
        fs::create_symlink(target, swapped);
      }
      const int fd = ::openat(at, name, flags, mode);
      struct stat info {};
      if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_ino == forbidden) {
        openedThrough = true;
      }
      return fd;
    };
    Champions table(StoreOver(shared / "game" / "toppop.res", calls));
    sys::Calls().geteuid = [] { return uid_t{4242}; };
    std::string message = Told(table.ClearChampions());
    EXPECT_FALSE(openedThrough);
    EXPECT_NE(message.find(folder ? "путь к нему идёт через символическую ссылку"
                                  : "это символическая ссылка другого пользователя"),
              std::string::npos)
        << message;
    EXPECT_EQ(ReadBytes(victim), "PATH=/usr/bin\n");
  }
}

// The file of someone else, replaced by a rename where the folder allows it: the new file never
// gets wider permissions than the old one had, nor wider than the player's own new files.
TEST_F(SaveChampions, TheNewFileOfAnotherUsersFileIsNoWiderThanEither) {
  struct Case {
    fs::perms old;
    mode_t umask;
    fs::perms expected;
  };
  const Case cases[] = {
      {fs::perms(0666), 022, fs::perms(0644)},
      {fs::perms(0600), 000, fs::perms(0600)},
      {fs::perms(0640), 077, fs::perms(0600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.old));
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    fs::permissions(file, c.old);
    // The file belongs to the one running the test; the player is made someone else.
    Champions table(StoreOver(file));
    sys::Calls().geteuid = [] { return uid_t{4242}; };
    const mode_t before = ::umask(c.umask);
    EXPECT_EQ(table.ClearChampions(), kDone);
    ::umask(before);
    EXPECT_EQ(fs::status(file).permissions(), c.expected);
    EXPECT_EQ(fs::file_size(file), 0u);
  }
}

// Root saving a file of another user (an administrator playing in someone's folder) gives the
// new file that user as owner and group, and the old permissions, as a save of the owner would.
TEST_F(SaveChampions, RootKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can save a file of another user as it stands";
  }
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(2)));
  ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
  fs::permissions(file, fs::perms(0640));
  const ino_t inode = InodeOf(file);
  Champions table(StoreOver(file));
  EXPECT_EQ(table.ClearChampions(), kDone);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_NE(info.st_ino, inode) << "not replaced whole";
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A chain of links: toppop.res -> a -> b. The file at the end is replaced; both links stay.
TEST_F(SaveChampions, EveryLinkOfAChainStaysAndTheFileAtItsEndIsReplaced) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  WriteBytes(dir / "sub" / "b", FileOf(Ranked(1)));
  fs::create_symlink("sub/a", dir / "toppop.res");
  fs::create_symlink("b", dir / "sub" / "a");
  Champions table(StoreOver(dir / "toppop.res"));
  EXPECT_EQ(table.LoadChampions(), kDone);
  table.PendingResult() = "00:00";
  table.SetNewChampionName("Ann");
  EXPECT_EQ(table.RecordChampion().outcome, kDone);
  EXPECT_TRUE(fs::is_symlink(dir / "toppop.res"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "a"));
  EXPECT_EQ(ReadBytes(dir / "sub" / "b"), FileOf({{"Ann", "00:00"}, {"N1", "00:01"}}));
  EXPECT_EQ(TempDir::NamesIn(dir / "sub"), (std::set<std::string>{"a", "b"}));
}

// Where the file's own lock does not keep two saves apart (simulated: it is granted to all), one
// copy's sweep runs while another copy's temporary file waits for its rename. That file holds
// its own lock for as long as its save runs, and is left alone.
TEST_F(SaveChampions, TheTemporaryFileOfASaveStillRunningIsNotSweptAway) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.flock = [&file](int fd, int how) {
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) == 0 && ::stat(file.c_str(), &named) == 0 &&
        locked.st_ino == named.st_ino) {
      return 0;  // the file itself: granted, whoever holds it
    }
    return ::flock(fd, how);
  };
  ChampionsStore first(file);
  ChampionsStore second(file);
  std::string besides = "not run";
  calls.renameat = [&, running = false](int fromDir, const char* from, int toDir,
                                        const char* to) mutable {
    if (!running) {
      running = true;  // the other copy saves while this one is about to rename
      const auto other = [](ChampionList) { return ChampionList{{"Other", "00:05"}}; };
      besides = Told(second.Update(other).outcome, "saved");
    }
    return ::renameat(fromDir, from, toDir, to);
  };
  sys::Calls() = calls;
  const auto ann = [](ChampionList) { return ChampionList{{"Ann", "00:01"}}; };
  EXPECT_EQ(first.Update(ann).outcome, kDone);
  EXPECT_EQ(besides, "saved");
  EXPECT_EQ(ReadBytes(file), FileOf({{"Ann", "00:01"}}));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
}

// On a network file system another machine's save replaces the file under this one's open
// descriptor: a call on it answers ESTALE once, and the store opens the name again rather than
// report it. A file system that answers so for ever still gets an answer, in Russian.
TEST_F(Store, AFileReplacedFromAnotherMachineIsOpenedAgain) {
  struct Case {
    const char* call;
    void (*breakIt)(sys::SystemCalls&, int* left);
  };
  const Case cases[] = {
      {"openat",
       [](sys::SystemCalls& c, int* left) {
         c.openat = [left](int at, const char* name, int flags, mode_t mode) {
           if (std::string(name) == "toppop.res" && (flags & O_CREAT) == 0 && (*left)-- > 0) {
             errno = ESTALE;
             return -1;
           }
           return ::openat(at, name, flags, mode);
         };
       }},
      {"fstat",
       [](sys::SystemCalls& c, int* left) {
         c.fstat = [left](int fd, struct stat* info) {
           if ((*left)-- > 0) {
             errno = ESTALE;
             return -1;
           }
           return ::fstat(fd, info);
         };
       }},
      {"read",
       [](sys::SystemCalls& c, int* left) {
         c.read = [left](int fd, void* buffer, std::size_t size) -> ssize_t {
           if ((*left)-- > 0) {
             errno = ESTALE;
             return -1;
           }
           return ::read(fd, buffer, size);
         };
       }},
  };
  for (const Case& c : cases) {
    for (const bool forEver : {false, true}) {
      SCOPED_TRACE(std::string(c.call) + (forEver ? ", for ever" : ", once"));
      TempDir dir;
      const fs::path file = dir / "toppop.res";
      WriteBytes(file, FileOf(Ranked(2)));
      int left = forEver ? 1000 : 1;
      sys::SystemCalls calls = sys::SystemCalls::Real();
      VirtualClock(calls);
      c.breakIt(calls, &left);
      ChampionsStore store(file);
      sys::Calls() = calls;
      const StoreResult read = store.Load();
      const ChampionList& entries = read.entries;
      std::string message = Told(read.outcome);
      if (message.empty()) {
        left = forEver ? 1000 : 1;
        const auto withAnn = [](ChampionList onDisk) {
          onDisk.insert(onDisk.begin(), {"Ann", "00:00"});
          return onDisk;
        };
        message = Told(store.Update(withAnn).outcome);
      }
      sys::Calls() = sys::SystemCalls::Real();
      if (forEver) {
        EXPECT_NE(message.find("файл на сетевом диске устарел"), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(file), FileOf(Ranked(2)));
      } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(PairsOf(entries), Ranked(2));
        EXPECT_EQ(ReadBytes(file), FileOf({{"Ann", "00:00"}, {"N1", "00:01"}, {"N2", "00:02"}}));
      }
    }
  }
}

// A named pipe swapped in for the file between the look at the name and its opening, which the
// open then refuses (a pipe of another user): told as what it is, not as a missing right.
TEST_F(SaveChampions, APipeSwappedInAtTheOpenIsToldAsAPipe) {
  for (const bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "clearing" : "recording");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    sys::SystemCalls calls = sys::SystemCalls::Real();
    calls.openat = [&dir](int at, const char* name, int flags, mode_t mode) {
      if (std::string(name) == "toppop.res" && (flags & O_ACCMODE) == O_RDWR) {
        fs::rename(dir / "pipe", dir / "toppop.res");
        errno = EACCES;
        return -1;
      }
      return ::openat(at, name, flags, mode);
    };
    Champions table(StoreOver(file, calls));
    std::string message = Told(ClearOrRecord(table, clearing));
    EXPECT_EQ(message, Expected("Не удалось записать файл рекордов «%F»: это именованный канал, "
                                "а не обычный файл. Он оставлен как есть.",
                                file, !clearing));
    EXPECT_TRUE(fs::is_fifo(file));
  }
}

// Another user leaves 20 000 files named like the game's temporaries in a shared folder: a save
// opens none of them and looks at only a few, so its cost stays that of a save in an empty
// folder (the calls are counted; the times are in the note).
TEST_F(SaveChampions, TheSweepCostsLittleWhateverAnotherUserLeaves) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(2)));
  for (int i = 0; i < 20000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, ".toppop.res.tmp-%016x", i * 7919 + 12345);
    const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  int opens = 0;
  int looks = 0;
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.openat = [&opens](int at, const char* name, int flags, mode_t mode) {
    ++opens;
    return ::openat(at, name, flags, mode);
  };
  calls.fstatat = [&looks](int at, const char* name, struct stat* info, int flags) {
    ++looks;
    return ::fstatat(at, name, info, flags);
  };
  ChampionsStore store(file);
  sys::Calls() = calls;
  // The files are the test runner's; the player is someone else.
  sys::Calls().geteuid = [] { return ::geteuid() == 4242 ? uid_t{4243} : uid_t{4242}; };
  EXPECT_EQ(store.Update([](ChampionList onDisk) { return onDisk; }).outcome, kDone);
  EXPECT_LE(opens, 10);
  EXPECT_LE(looks, 80);
  EXPECT_EQ(dir.Names().size(), 20001u) << "another user's file was removed";
}

// The player's own dead temporaries, more than a save removes: each save removes eight, so that
// a folder full of them makes no save long, and the saves after it remove the rest.
TEST_F(SaveChampions, EachSaveRemovesOnlyAFewDeadTemporaries) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(2)));
  for (int i = 1; i <= 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, ".toppop.res.tmp-%016x", i);
    WriteBytes(dir / name, "half");
  }
  Champions table(StoreOver(file));
  EXPECT_EQ(table.LoadChampions(), kDone);
  std::vector<std::size_t> left;
  for (int save = 0; save < 3; ++save) {
    EXPECT_EQ(table.ClearChampions(), kDone);
    left.push_back(dir.Names().size() - 1);
  }
  EXPECT_EQ(left, (std::vector<std::size_t>{12, 4, 0}));
}

// A name that is not a regular file is told by a look at it, never opened: opening a device may
// do something (a tape rewinds), opening a pipe may wait for a writer.
TEST_F(LoadChampions, ANameThatIsNotARegularFileIsNeverOpened) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::vector<std::string> opened;
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.openat = [&opened](int at, const char* name, int flags, mode_t mode) {
    opened.emplace_back(name);
    return ::openat(at, name, flags, mode);
  };
  for (const bool clearing : {false, true}) {
    SCOPED_TRACE(clearing ? "clearing" : "loading");
    opened.clear();
    Champions table(StoreOver(file, calls));
    EXPECT_TRUE((clearing ? table.ClearChampions() : table.LoadChampions()).Failed());
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "toppop.res"), 0);
    EXPECT_TRUE(fs::is_fifo(file));
  }
}

// Another copy makes the file between this one's failed open (no file yet) and its creating
// it: the file that appeared is taken as it stands, never made anew over it, and is then the
// old file a failure leaves unchanged.
TEST_F(SaveChampions, AFileThatAppearsJustBeforeItIsCreatedIsTakenAsItStands) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  const std::string other = FileOf(Ranked(2));
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.openat = [&](int at, const char* name, int flags, mode_t mode) {
    if (std::string(name) == "toppop.res" && (flags & O_CREAT) == 0 && !fs::exists(file)) {
      errno = ENOENT;
      const int none = -1;
      WriteBytes(file, other);  // the other copy, just after this open found nothing
      return none;
    }
    return ::openat(at, name, flags, mode);
  };
  calls.write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  Champions table(StoreOver(file, calls));
  std::string message = Told(ClearOrRecord(table, false));
  EXPECT_EQ(message, Expected("Не удалось записать файл рекордов «%F»: на диске не осталось "
                              "места. Прежний файл рекордов не изменён.",
                              file, true));
  EXPECT_EQ(ReadBytes(file), other);
}

// The name becomes a link (of the player's own) between its look and its opening: the name is
// looked at again and the link followed, not reported as a loop of links.
TEST_F(SaveChampions, ANameThatBecomesALinkAtTheOpenIsLookedAtAgain) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.openat = [&dir, done = false](int at, const char* name, int flags, mode_t mode) mutable {
    if (!done && std::string(name) == "toppop.res") {
      done = true;
      fs::rename(dir / "toppop.res", dir / "real.res");
      fs::create_symlink("real.res", dir / "toppop.res");
    }
    return ::openat(at, name, flags, mode);
  };
  Champions table(StoreOver(file, calls));
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_EQ(TableOf(table), Ranked(1));
  EXPECT_EQ(table.ClearChampions(), kDone);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(ReadBytes(dir / "real.res"), "");
}

// In a sticky folder all may write, a link of the folder's owner (who could replace anything
// there anyway) or of the player is followed, as the kernel's own rule does.
TEST_F(SaveChampions, TheFolderOwnersOrThePlayersOwnLinkInAStickyFolderIsFollowed) {
  const uid_t player = 4242;
  const uid_t foldersOwner = 4444;
  for (const bool playersOwn : {false, true}) {
    SCOPED_TRACE(playersOwn ? "the player's own link" : "the folder owner's link");
    TempDir dir;
    TempDir shared;
    const fs::path real = dir / "real.res";
    WriteBytes(real, FileOf(Ranked(1)));
    const fs::path file = shared / "toppop.res";
    fs::create_symlink(real, file);
    if (::geteuid() == 0) {
      const uid_t linksOwner = playersOwn ? player : foldersOwner;
      ASSERT_EQ(::chown(shared.Path().c_str(), foldersOwner, foldersOwner), 0);
      ASSERT_EQ(::lchown(file.c_str(), linksOwner, linksOwner), 0);
    }
    fs::permissions(shared.Path(), fs::perms(01777));
    Champions table(StoreOver(file));
    sys::Calls().geteuid = [player] { return player; };
    EXPECT_EQ(table.LoadChampions(), kDone);
    EXPECT_EQ(TableOf(table), Ranked(1));
    EXPECT_EQ(table.ClearChampions(), kDone);
    EXPECT_EQ(ReadBytes(real), "");
    EXPECT_TRUE(fs::is_symlink(file));
  }
}

// A table read stops where the table ends (byte 26, or the tenth pair), however much follows.
TEST_F(LoadChampions, ReadingStopsWhereTheTableEnds) {
  const std::string junk(8 << 20, 'x');
  for (const std::string& tail : {"\x1a" + junk, "\r\n" + junk}) {
    SCOPED_TRACE(tail[0] == '\x1a' ? "byte 26" : "after the tenth pair");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(10)) + tail);
    std::size_t read = 0;
    sys::SystemCalls calls = sys::SystemCalls::Real();
    calls.read = [&read](int fd, void* buffer, std::size_t size) {
      const ssize_t n = ::read(fd, buffer, size);
      read += n > 0 ? static_cast<std::size_t>(n) : 0;
      return n;
    };
    Champions table(StoreOver(file, calls));
    EXPECT_EQ(table.LoadChampions(), kDone);
    EXPECT_EQ(TableOf(table), Ranked(10));
    EXPECT_LT(read, std::size_t{1} << 20) << "read on past the table";
  }
}

// --- Temporary names ---

// Without unnamed files (an old kernel, a network file system) the save uses a named temporary
// file; a name that is taken, in advance or by chance, only makes it try another.
TEST_F(SaveChampions, WithoutUnnamedFilesATakenTemporaryNameIsNoFailure) {
  for (const int refusal : {EOPNOTSUPP, EISDIR}) {
    SCOPED_TRACE(refusal);
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    fs::permissions(file, fs::perms(0640));
    const ino_t inode = [&] {
      struct stat info {};
      ::stat(file.c_str(), &info);
      return info.st_ino;
    }();
    // Names taken by another user for this process, as the old names were made.
    std::set<std::string> taken;
    for (int n = 1; n <= 100; ++n) {
      taken.insert(".toppop.res.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    }
    for (const std::string& name : taken) {
      WriteBytes(dir / name, "taken");
    }
    // And the first two random names the store will draw (a folder: no killed save left it).
    taken.insert(".toppop.res.tmp-0000000000000000");
    fs::create_directory(dir / ".toppop.res.tmp-0000000000000000");
    sys::SystemCalls calls = sys::SystemCalls::Real();
    calls.openat = [refusal](int at, const char* name, int flags, mode_t mode) {
      if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = refusal;
        return -1;
      }
      return ::openat(at, name, flags, mode);
    };
    calls.getrandom = [draws = 0](void* buffer, std::size_t size, unsigned flags) mutable {
      if (++draws <= 2) {
        std::memset(buffer, 0, size);
        return static_cast<ssize_t>(size);
      }
      return ::getrandom(buffer, size, flags);
    };
    Champions table(StoreOver(file, calls));
    EXPECT_EQ(table.LoadChampions(), kDone);
    table.PendingResult() = "00:00";
    table.SetNewChampionName("Ann");
    EXPECT_EQ(table.RecordChampion(), Recorded::Entered);
    EXPECT_EQ(ReadBytes(file), FileOf({{"Ann", "00:00"}, {"N1", "00:01"}, {"N2", "00:02"}}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_NE(info.st_ino, inode) << "the file was not replaced whole";
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    taken.insert("toppop.res");
    EXPECT_EQ(dir.Names(), taken);
  }
}

// --- Locks ---

// While one save holds the file, another copy's save or load waits for it, and after the
// patience says who holds it; two loads share the file. With flock(), or where it is missing
// with the locks of fcntl() (which then also never keep a save waiting for nothing).
TEST_F(Store, AWriterHoldsTheFileAloneWithFlockOrFcntlLocks) {
  for (const bool withFlock : {true, false}) {
    SCOPED_TRACE(withFlock ? "flock" : "no flock: fcntl locks");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(1)));
    sys::SystemCalls calls = withFlock ? sys::SystemCalls::Real() : WithoutFlock();
    VirtualClock(calls);
    int pauses = 0;
    calls.sleep = [&pauses, sleep = calls.sleep](std::chrono::milliseconds p) {
      ++pauses;
      sleep(p);
    };
    sys::Calls() = calls;
    ChampionsStore first(file);
    ChampionsStore second(file);
    const std::string holder =
        withFlock ? "другой копией игры (процесс " + std::to_string(::getpid()) + ")"
                  : "другой программой или другой копией игры";
    std::string whileWriting;
    std::string loadWhileWriting;
    const StoreResult written = first.Update([&](ChampionList onDisk) {
      whileWriting =
          Told(second.Update([](ChampionList) { return ChampionList{}; }).outcome, "saved");
      loadWhileWriting = Told(second.Load().outcome, "loaded");
      return onDisk;
    });
    EXPECT_EQ(written.outcome, kDone);
    EXPECT_EQ(whileWriting, Expected("Не удалось сохранить файл рекордов «%F»: файл больше 5 "
                                     "секунд занят " +
                                         holder + ". Прежний файл рекордов не изменён.",
                                     file));
    EXPECT_EQ(loadWhileWriting,
              Expected("Не удалось прочитать файл рекордов «%F»: файл больше 5 секунд занят " +
                           holder + ".",
                       file));
    EXPECT_EQ(ReadBytes(file), FileOf(Ranked(1)));
    // Free again: taken at once; and a load while another load reads shares the file.
    pauses = 0;
    EXPECT_EQ(first.Update([](ChampionList onDisk) { return onDisk; }).outcome, kDone);
    std::string nestedLoad = "not run";
    sys::Calls().read = [&, nested = false](int fd, void* buffer, std::size_t size) mutable {
      if (!nested) {
        nested = true;
        nestedLoad = Told(second.Load().outcome, "loaded");
      }
      return ::read(fd, buffer, size);
    };
    const StoreResult read = first.Load();
    EXPECT_EQ(read.outcome, kDone);
    EXPECT_EQ(nestedLoad, "loaded");
    EXPECT_EQ(PairsOf(read.entries), Ranked(1));
    EXPECT_EQ(pauses, 0) << "a free file was waited for";
    EXPECT_EQ(first.TakeNotice(), "") << "a lock worked";
  }
}

// The holder is named where /proc/locks numbers the file's device otherwise than stat() does
// (a btrfs subvolume, an overlay over layers of different file systems): by the device of the
// mount the file is on. A lock of another file on that device with another inode, or one on
// a device neither number names, is no holder of this file.
TEST_F(Store, TheHolderIsNamedWhereTheLocksNumberTheDeviceByItsMount) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const std::string mount = [&] {
    const int fd = ::open(file.c_str(), O_RDONLY);
    const std::string fdinfo = ReadBytes("/proc/self/fdinfo/" + std::to_string(fd));
    ::close(fd);
    const std::size_t at = fdinfo.find("mnt_id:");
    return at == std::string::npos ? std::string()
                                   : std::to_string(std::stol(fdinfo.substr(at + 7)));
  }();
  if (mount.empty()) {
    GTEST_SKIP() << "no mnt_id in /proc/self/fdinfo (a kernel before 3.15)";
  }
  const std::string pid = std::to_string(::getpid());
  const std::string inode = std::to_string(info.st_ino);
  struct Case {
    const char* name;
    std::string locks;
    bool named;
  };
  const Case cases[] = {
      {"the mount's device", "1: FLOCK  ADVISORY  WRITE " + pid + " 00:2e:" + inode + " 0 EOF\n",
       true},
      {"another inode there", "1: FLOCK  ADVISORY  WRITE " + pid + " 00:2e:" + inode + "1 0 EOF\n",
       false},
      {"another device", "1: FLOCK  ADVISORY  WRITE " + pid + " 00:2f:" + inode + " 0 EOF\n",
       false},
  };
  WriteBytes(dir / "mountinfo", "1 0 0:12 / / rw - ext4 /dev/sda1 rw\n" + mount + " 1 0:46 / " +
                                    dir.Path().string() +
                                    " rw,relatime - btrfs /dev/sda2 rw,subvol=/game\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "locks", c.locks);
    sys::SystemCalls calls = sys::SystemCalls::Real();
    VirtualClock(calls);
    calls.openat = [&dir](int at, const char* name, int flags, mode_t mode) {
      const std::string path = name;
      if (path == "/proc/locks" || path == "/proc/self/mountinfo") {
        return ::openat(at, (dir / fs::path(path).filename()).c_str(), flags, mode);
      }
      return ::openat(at, name, flags, mode);
    };
    sys::Calls() = calls;
    ChampionsStore first(file);
    ChampionsStore second(file);
    std::string message;
    const StoreResult written = first.Update([&](ChampionList onDisk) {
      message = Told(second.Update([](ChampionList) { return ChampionList{}; }).outcome);
      return onDisk;
    });
    EXPECT_EQ(written.outcome, kDone);
    EXPECT_EQ(message,
              Expected("Не удалось сохранить файл рекордов «%F»: файл больше 5 секунд "
                       "занят " +
                           std::string(c.named ? "другой копией игры (процесс " + pid + ")"
                                               : "другой программой или другой копией игры") +
                           ". Прежний файл рекордов не изменён.",
                       file));
  }
}

// Where no lock works at all, the player is told so once, and a result another copy wrote over
// between this save and its reading back is written again.
TEST_F(Store, WithNoLockAtAllASaveWrittenOverIsMadeAgainAndThePlayerToldOnce) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf({{"Old", "00:09"}}));
  sys::SystemCalls calls = WithoutLocks();
  // Another copy saves its own table right after the first rename of this one.
  calls.renameat = [overwritten = false, &file](int fromDir, const char* from, int toDir,
                                                const char* to) mutable {
    const int result = ::renameat(fromDir, from, toDir, to);
    if (!overwritten) {
      overwritten = true;
      WriteBytes(file, FileOf({{"Other", "00:05"}, {"Old", "00:09"}}));
    }
    return result;
  };
  auto store = StoreOver(file, calls);
  ChampionsStore* const raw = store.get();
  Champions table(std::move(store));
  EXPECT_EQ(table.LoadChampions(), kDone);
  table.PendingResult() = "00:07";
  table.SetNewChampionName("Ann");
  EXPECT_EQ(table.RecordChampion(), Recorded::Entered);
  const Pairs all = {{"Other", "00:05"}, {"Ann", "00:07"}, {"Old", "00:09"}};
  EXPECT_EQ(ReadBytes(file), FileOf(all));
  EXPECT_EQ(TableOf(table), all);
  EXPECT_EQ(raw->TakeNotice(), store_text::NoLockWorks(file));
  EXPECT_EQ(table.ClearChampions(), kDone);
  EXPECT_EQ(raw->TakeNotice(), "") << "said twice";
  EXPECT_EQ(fs::file_size(file), 0u);
}

// The notice of a save that then fails (written without a lock, its reading back refused) is
// still given: the failure says what became of the file, the notice how it is written.
TEST_F(Store, ANoticeIsToldThoughTheSaveThenFailed) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  sys::SystemCalls calls = WithoutLocks();
  bool written = false;
  calls.renameat = [&written](int fromDir, const char* from, int toDir, const char* to) {
    written = true;
    return ::renameat(fromDir, from, toDir, to);
  };
  calls.read = [&written](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (written) {
      errno = EIO;  // the reading back
      return -1;
    }
    return ::read(fd, buffer, size);
  };
  auto store = StoreOver(file, calls);
  EXPECT_TRUE(store->Update([](ChampionList) {
                     return ChampionList{{"Ann", "00:01"}};
                   })
                  .outcome.Failed());
  EXPECT_EQ(store->TakeNotice(), store_text::NoLockWorks(file));
}

// --- Files that cannot be replaced by a new one ---

// A file with a second name is rewritten in place, so both names keep the same table.
TEST_F(SaveChampions, AFileWithTwoNamesIsRewrittenInPlace) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(2)));
  fs::create_hard_link(file, dir / "backup.res");
  Champions table(StoreOver(file));
  EXPECT_EQ(table.LoadChampions(), kDone);
  table.PendingResult() = "00:00";
  table.SetNewChampionName("Ann");
  EXPECT_EQ(table.RecordChampion().outcome, kDone);
  const std::string now = FileOf({{"Ann", "00:00"}, {"N1", "00:01"}, {"N2", "00:02"}});
  EXPECT_EQ(ReadBytes(file), now);
  EXPECT_EQ(ReadBytes(dir / "backup.res"), now);
  EXPECT_EQ(fs::hard_link_count(file), 2u);
}

// In a folder others may write (sticky, or writable by its group or by all), the file under the
// game's name may be anyone's: one with a second name, or one of another user that cannot be
// replaced by a new file, is never written into; the player is told what was refused and why.
// Where the folder is the player's alone, or the file can be replaced whole, the save goes on.
// The player is made an ordinary user through the seam; the file's owner is the one running
// the test, the folder's owner someone else (which needs root to arrange).
TEST_F(SaveChampions, InAFolderOthersMayWriteOnlyThePlayersOwnSingleNamedFileIsWrittenInto) {
  const bool asRoot = ::geteuid() == 0;
  const uid_t player = asRoot ? 4242 : ::geteuid();
  const uid_t someoneElse = 4444;  // the folder's owner where it is not the player
  enum class Owner { Player, FoldersOwner, Another };
  struct Case {
    const char* name;
    fs::perms folder;
    bool folderMine;
    Owner file;
    bool secondName;
    bool renames;         // the folder lets the file be replaced by a new one
    const char* refusal;  // nullptr: saved
  };
  const char* kSeveralNames =
      "у файла несколько имён (жёстких ссылок), а каталог «%D» открыт на запись другим "
      "пользователям: другое имя может быть чужим файлом, и переписывать его игра не станет";
  const char* kForeign =
      "файл принадлежит другому пользователю и лежит в каталоге «%D», куда могут писать другие "
      "пользователи: заменить его новым файлом нельзя, а переписывать на месте чужой файл в "
      "таком каталоге игра не станет";
  const Owner mine = Owner::Player;
  const Owner another = Owner::Another;
  const Case cases[] = {
      {"two names, sticky folder", fs::perms(01777), true, mine, true, true, kSeveralNames},
      {"two names, group's folder", fs::perms(02770), true, mine, true, true, kSeveralNames},
      {"two names, everyone's folder", fs::perms(0777), true, mine, true, true, kSeveralNames},
      {"two names, the player's own folder", fs::perms(0700), true, mine, true, true, nullptr},
      {"another's file, sticky folder", fs::perms(01777), false, another, false, false, kForeign},
      {"another's file, group's folder", fs::perms(0770), false, another, false, false, kForeign},
      {"another's file replaced whole", fs::perms(01777), false, another, false, true, nullptr},
      {"another's file, the player's own folder", fs::perms(0755), true, another, false, false,
       nullptr},
      {"the player's file in another's sticky folder", fs::perms(01777), false, mine, false, false,
       nullptr},
      {"the folder owner's file in a sticky folder", fs::perms(01777), false, Owner::FoldersOwner,
       false, false, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (clearing ? ", clearing" : ", recording"));
      if (!asRoot && (!c.folderMine || c.file != Owner::Player)) {
        std::printf("skipped \"%s\": files of someone else need root\n", c.name);
        continue;
      }
      TempDir dir;
      const fs::path file = dir / "toppop.res";
      const std::string old = FileOf(Ranked(2));
      WriteBytes(file, old);
      if (c.secondName) {
        fs::create_hard_link(file, dir / "other");
      }
      sys::SystemCalls calls = c.renames ? sys::SystemCalls::Real() : RefusingRenames(EPERM);
      Champions table(StoreOver(file, calls));
      if (asRoot) {
        const uid_t folderOwner = c.folderMine ? player : someoneElse;
        const uid_t fileOwner = c.file == Owner::Player         ? player
                                : c.file == Owner::FoldersOwner ? folderOwner
                                                                : uid_t{4343};
        ASSERT_EQ(::chown(dir.Path().c_str(), folderOwner, folderOwner), 0);
        ASSERT_EQ(::chown(file.c_str(), fileOwner, fileOwner), 0);
        sys::Calls().geteuid = [player] { return player; };
      }
      fs::permissions(dir.Path(), c.folder);
      std::string message = Told(ClearOrRecord(table, clearing));
      if (c.refusal == nullptr) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(ReadBytes(file),
                  clearing ? "" : FileOf({{"Ann", "00:01"}, {"N1", "00:01"}, {"N2", "00:02"}}));
        continue;
      }
      EXPECT_EQ(message,
                Expected("Не удалось сохранить файл рекордов «%F»: " + std::string(c.refusal) +
                             ". Прежний файл рекордов не изменён.",
                         file, !clearing, dir.Path()));
      EXPECT_EQ(ReadBytes(file), old);
      if (c.secondName) {
        EXPECT_EQ(ReadBytes(dir / "other"), old);
      }
    }
  }
}

// An ACL as the kernel keeps it: u::rw, u:<friend>:rw, g::---, m::rw, o::---.
std::string AclWithFriend(uid_t friendUid) {
  std::string acl;
  const auto put32 = [&acl](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      acl += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl += static_cast<char>(tag & 0xFF);
    acl += static_cast<char>(tag >> 8);
    acl += static_cast<char>(perm & 0xFF);
    acl += static_cast<char>(perm >> 8);
    put32(id);
  };
  put32(2);
  entry(0x01, 6, 0xFFFFFFFF);
  entry(0x02, 6, friendUid);
  entry(0x04, 0, 0xFFFFFFFF);
  entry(0x10, 6, 0xFFFFFFFF);
  entry(0x20, 0, 0xFFFFFFFF);
  return acl;
}

std::string Attribute(const fs::path& file, const char* name) {
  char value[4096];
  const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
  return n < 0 ? "(none: " + std::string(std::strerror(errno)) + ")"
               : std::string(value, static_cast<std::size_t>(n));
}

// The file's ACL and its other extended attributes stay what they were: copied to the new file,
// or, where one cannot be copied, kept by rewriting the file in place.
TEST_F(SaveChampions, TheAclAndExtendedAttributesOfTheFileAreKept) {
  for (const bool copyRefused : {false, true}) {
    SCOPED_TRACE(copyRefused ? "an attribute cannot be copied" : "copied");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    const std::string acl = AclWithFriend(65534);
    if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(file.c_str(), "user.note", "mine", 4, 0) != 0) {
      GTEST_SKIP() << "no ACL or user attributes here: " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    sys::SystemCalls calls = sys::SystemCalls::Real();
    if (copyRefused) {
      calls.fsetxattr = [](int, const char*, const void*, std::size_t, int) {
        errno = ENOTSUP;
        return -1;
      };
    }
    Champions table(StoreOver(file, calls));
    EXPECT_EQ(table.LoadChampions(), kDone);
    EXPECT_EQ(table.ClearChampions(), kDone);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(after.st_mode, before.st_mode) << "the owning group's rights changed";
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(file, "user.note"), "mine");
    EXPECT_EQ(after.st_ino == before.st_ino, copyRefused);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
  }
}

// --- Reading ---

// A file that grows while it is read (by holes, another program's doing) is read up to the size
// it had when it was opened: loading ends.
TEST_F(LoadChampions, AFileThatKeepsGrowingIsReadToItsSizeAtTheStart) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  const std::string start = "Ann\r\n01:00\r\nBob";
  WriteBytes(file, start + std::string(200000, 'b'));
  int reads = 0;
  sys::SystemCalls calls = sys::SystemCalls::Real();
  calls.read = [&reads](int fd, void* buffer, std::size_t size) {
    struct stat info {};
    ::fstat(fd, &info);
    if (++reads < 1000) {
      ::ftruncate(fd, info.st_size + (1 << 20));
    }
    return ::read(fd, buffer, size);
  };
  // Load only reads; the growing needs a descriptor open for writing.
  calls.openat = [](int at, const char* name, int flags, mode_t mode) {
    if ((flags & O_DIRECTORY) == 0 && (flags & O_ACCMODE) == O_RDONLY) {
      flags = (flags & ~O_ACCMODE) | O_RDWR;
    }
    return ::openat(at, name, flags, mode);
  };
  Champions table(StoreOver(file, calls));
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_LT(reads, 10) << "read on as the file grew";
  EXPECT_EQ(TableOf(table), (Pairs{{"Ann", "01:00"}, {"Bob" + std::string(200000, 'b'), ""}}));
}

// --- Every call failing ---

// Counts the descriptors the store opens and closes through `calls`: the set of those still
// open, which is empty again after every call of the store, whatever failed.
std::shared_ptr<std::set<int>> CountDescriptors(sys::SystemCalls& calls) {
  auto open = std::make_shared<std::set<int>>();
  calls.openat = [open, real = calls.openat](int at, const char* name, int flags, mode_t mode) {
    const int fd = real(at, name, flags, mode);
    if (fd >= 0) {
      open->insert(fd);
    }
    return fd;
  };
  // Linux frees a descriptor whatever close() reports.
  calls.close = [open, real = calls.close](int fd) {
    open->erase(fd);
    return real(fd);
  };
  calls.closedir = [open, real = calls.closedir](DIR* listing) {
    open->erase(::dirfd(listing));
    return real(listing);
  };
  return open;
}

// Makes `call` fail from its `successes`+1-th use on: it returns `failure` with errno `err`.
template <typename R, typename... A>
void FailAfter(std::function<R(A...)>& call, int successes, R failure, int err) {
  call = [real = call, left = successes, failure, err](A... args) mutable -> R {
    if (left > 0) {
      --left;
      return real(args...);
    }
    errno = err;
    return failure;
  };
}

// Each system call of the store failing at each of its first uses, in both ways of writing: the
// save either succeeds or says what failed by the file's full path; the file reads as the old
// table or the new one (or the message says it may not); and once the calls work again, one more
// save leaves the right table and nothing beside it.
TEST_F(SaveChampions, AnyCallFailingAtAnyMomentLeavesTheOldOrTheNewTable) {
  using Calls = sys::SystemCalls;
  struct Case {
    const char* call;
    void (*breakIt)(Calls&, int successes);
  };
  const Case cases[] = {
      {"openat", [](Calls& c, int k) { FailAfter(c.openat, k, -1, EMFILE); }},
      // A close that fails has still closed (Linux frees the descriptor whatever it reports).
      {"close",
       [](Calls& c, int k) {
         c.close = [k, real = c.close](int fd) mutable {
           const int closed = real(fd);
           return k-- > 0 ? closed : (errno = EIO, -1);
         };
       }},
      {"read", [](Calls& c, int k) { FailAfter(c.read, k, ssize_t{-1}, EIO); }},
      {"write", [](Calls& c, int k) { FailAfter(c.write, k, ssize_t{-1}, ENOSPC); }},
      {"lseek", [](Calls& c, int k) { FailAfter(c.lseek, k, off_t{-1}, EIO); }},
      {"fstat", [](Calls& c, int k) { FailAfter(c.fstat, k, -1, EIO); }},
      {"fstatat", [](Calls& c, int k) { FailAfter(c.fstatat, k, -1, EIO); }},
      {"faccessat", [](Calls& c, int k) { FailAfter(c.faccessat, k, -1, EIO); }},
      {"readlinkat", [](Calls& c, int k) { FailAfter(c.readlinkat, k, ssize_t{-1}, EIO); }},
      {"fsync", [](Calls& c, int k) { FailAfter(c.fsync, k, -1, EIO); }},
      {"ftruncate", [](Calls& c, int k) { FailAfter(c.ftruncate, k, -1, EIO); }},
      {"fallocate", [](Calls& c, int k) { FailAfter(c.fallocate, k, -1, ENOSPC); }},
      {"flock", [](Calls& c, int k) { FailAfter(c.flock, k, -1, ENOLCK); }},
      {"fcntl_lock", [](Calls& c, int k) { FailAfter(c.fcntl_lock, k, -1, ENOLCK); }},
      {"renameat", [](Calls& c, int k) { FailAfter(c.renameat, k, -1, EIO); }},
      {"linkat", [](Calls& c, int k) { FailAfter(c.linkat, k, -1, EIO); }},
      {"unlinkat", [](Calls& c, int k) { FailAfter(c.unlinkat, k, -1, EIO); }},
      {"fchmod", [](Calls& c, int k) { FailAfter(c.fchmod, k, -1, EPERM); }},
      {"fchown", [](Calls& c, int k) { FailAfter(c.fchown, k, -1, EPERM); }},
      {"flistxattr", [](Calls& c, int k) { FailAfter(c.flistxattr, k, ssize_t{-1}, EIO); }},
      {"fgetxattr", [](Calls& c, int k) { FailAfter(c.fgetxattr, k, ssize_t{-1}, EIO); }},
      {"fsetxattr", [](Calls& c, int k) { FailAfter(c.fsetxattr, k, -1, EIO); }},
      {"getrandom", [](Calls& c, int k) { FailAfter(c.getrandom, k, ssize_t{-1}, ENOSYS); }},
      {"geteuid", [](Calls& c, int k) { FailAfter(c.geteuid, k, uid_t{4242}, 0); }},
      {"fdopendir",
       [](Calls& c, int k) { FailAfter(c.fdopendir, k, static_cast<DIR*>(nullptr), EIO); }},
      {"readdir",
       [](Calls& c, int k) { FailAfter(c.readdir, k, static_cast<dirent*>(nullptr), EIO); }},
      {"closedir",
       [](Calls& c, int k) {
         c.closedir = [k, real = c.closedir](DIR* listing) mutable {
           const int closed = real(listing);
           return k-- > 0 ? closed : (errno = EIO, -1);
         };
       }},
  };
  const Pairs old = Ranked(3);
  Pairs now = old;
  now.insert(now.begin(), {"Ann", "00:00"});
  for (const bool inPlace : {false, true}) {
    for (const Case& c : cases) {
      for (const int successes : {0, 1, 2, 3, 5, 8, 13}) {
        SCOPED_TRACE(std::string(c.call) + " fails after " + std::to_string(successes) +
                     (inPlace ? ", rewritten in place" : ", replaced whole"));
        TempDir dir;
        const fs::path file = dir / "toppop.res";
        WriteBytes(file, FileOf(old));
        fs::create_symlink("toppop.res", dir / "link.res");  // the links are followed too
        Calls calls = inPlace ? RefusingNewFiles() : Calls::Real();
        const auto open = CountDescriptors(calls);
        Champions table(StoreOver(dir / "link.res", calls));
        EXPECT_EQ(table.LoadChampions(), kDone);
        c.breakIt(sys::Calls(), successes);
        table.PendingResult() = "00:00";
        table.SetNewChampionName("Ann");
        std::string message = Told(table.RecordChampion().outcome);
        if (!message.empty()) {
          EXPECT_EQ(message.rfind(Expected("Не удалось ", file), 0), 0u) << message;
          EXPECT_NE(message.find("«" + (dir / "link.res").string() + "»"), std::string::npos)
              << message;
        }
        const Pairs onDisk = PairsOf(ParseChampions(ReadBytes(file)));
        if (message.find("восстановить не удалось") == std::string::npos) {
          EXPECT_TRUE(onDisk == old || onDisk == now) << message << "\n" << ReadBytes(file);
        }
        if (message.empty()) {
          EXPECT_EQ(onDisk, now) << "a save that failed said nothing";
        }
        EXPECT_EQ(*open, std::set<int>{}) << "descriptors left open";
        sys::Calls() = calls;
        EXPECT_EQ(table.SaveChampions(), kDone);
        EXPECT_EQ(ReadBytes(file), FileOf(now));
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"link.res", "toppop.res"}));
        EXPECT_TRUE(fs::is_symlink(dir / "link.res"));
        EXPECT_EQ(*open, std::set<int>{}) << "descriptors left open";
      }
    }
  }
}

// Makes every other use of `call` fail with EINTR, from the first: a signal arrived meanwhile.
template <typename R, typename... A>
void InterruptEveryOther(std::function<R(A...)>& call, R failure) {
  call = [real = call, failure, odd = true](A... args) mutable -> R {
    odd = !odd;
    if (!odd) {
      errno = EINTR;
      return failure;
    }
    return real(args...);
  };
}

// Calls that succeed only in part or after an interruption are no failures: a read or write
// interrupted by a signal (EINTR) or done short, a lock interrupted, are made again until done,
// and the save leaves exactly the new table, in both ways of writing.
TEST_F(SaveChampions, InterruptedAndShortCallsAreMadeAgainUntilDone) {
  using Calls = sys::SystemCalls;
  struct Case {
    const char* name;
    void (*breakIt)(Calls&);
  };
  const Case cases[] = {
      {"read interrupted", [](Calls& c) { InterruptEveryOther(c.read, ssize_t{-1}); }},
      {"write interrupted", [](Calls& c) { InterruptEveryOther(c.write, ssize_t{-1}); }},
      // The exclusive locks, which the save's notice tells of: every other try interrupted.
      {"flock interrupted",
       [](Calls& c) {
         c.flock = [odd = true](int fd, int how) mutable {
           if ((how & LOCK_EX) != 0 && (odd = !odd) == false) {
             errno = EINTR;
             return -1;
           }
           return ::flock(fd, how);
         };
       }},
      {"fcntl lock interrupted",
       [](Calls& c) {
         c = WithoutFlock(c);
         c.fcntl_lock = [odd = true](int fd, int command, struct flock* lock) mutable {
           if (lock->l_type == F_WRLCK && (odd = !odd) == false) {
             errno = EINTR;
             return -1;
           }
           return ::fcntl(fd, command, lock);
         };
       }},
      {"reads of one byte",
       [](Calls& c) {
         c.read = [](int fd, void* buffer, std::size_t size) {
           return ::read(fd, buffer, size < 1 ? size : 1);
         };
       }},
      {"writes of at most three bytes",
       [](Calls& c) {
         c.write = [](int fd, const void* buffer, std::size_t size) {
           return ::write(fd, buffer, size < 3 ? size : 3);
         };
       }},
  };
  const Pairs old = Ranked(3);
  Pairs now = old;
  now.insert(now.begin(), {"Ann", "00:00"});
  for (const bool inPlace : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", rewritten in place" : ", replaced whole"));
      TempDir dir;
      const fs::path file = dir / "toppop.res";
      WriteBytes(file, FileOf(old));
      Calls calls = inPlace ? RefusingNewFiles() : Calls::Real();
      c.breakIt(calls);
      const auto open = CountDescriptors(calls);
      Champions table(StoreOver(file, calls));
      EXPECT_EQ(table.LoadChampions(), kDone);
      EXPECT_EQ(TableOf(table), old);
      table.PendingResult() = "00:00";
      table.SetNewChampionName("Ann");
      EXPECT_EQ(table.RecordChampion().outcome, kDone);
      EXPECT_EQ(ReadBytes(file), FileOf(now));
      EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
      EXPECT_EQ(*open, std::set<int>{}) << "descriptors left open";
      EXPECT_EQ(table.TakeNotice(), "") << "an interrupted lock taken for no lock at all";
    }
  }
}

// A file replaced whole is on disk before it takes the file's name, and the name is on disk
// after: the new file is flushed before the rename, its folder after it.
TEST_F(SaveChampions, AReplacedFileIsFlushedBeforeItsRenameAndItsFolderAfter) {
  auto calls = std::make_shared<std::vector<std::string>>();
  sys::SystemCalls seam = sys::SystemCalls::Real();
  seam.fsync = [calls](int fd) {
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    calls->push_back(folder ? "flush folder" : "flush file");
    return ::fsync(fd);
  };
  seam.renameat = [calls](int fromDir, const char* from, int toDir, const char* to) {
    calls->push_back("rename");
    return ::renameat(fromDir, from, toDir, to);
  };
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(2)));
  Champions table(StoreOver(file, seam));
  EXPECT_EQ(table.LoadChampions(), kDone);
  calls->clear();
  EXPECT_EQ(table.ClearChampions(), kDone);
  EXPECT_EQ(ReadBytes(file), "");
  const auto rename = std::find(calls->begin(), calls->end(), "rename");
  ASSERT_NE(rename, calls->end());
  EXPECT_NE(std::find(calls->begin(), rename, "flush file"), rename) << "not flushed before";
  EXPECT_NE(std::find(rename, calls->end(), "flush folder"), calls->end())
      << "the folder not flushed after";
}

// How a lock call fails tells whether the file is held or the file system has no such lock:
// flock() answering EINVAL (a file system without it) leaves the locks of fcntl(), which still
// keep a second save waiting; fcntl() answering EACCES (as some systems say "held") is a held
// lock, not a missing one. Either way the second save waits, tells, and writes nothing.
TEST_F(Store, ALockRefusedIsToldFromALockMissing) {
  const std::pair<const char*, sys::SystemCalls> cases[] = {
      {"flock: EINVAL", WithoutFlock(sys::SystemCalls::Real(), EINVAL)},
      {"flock: EOPNOTSUPP", WithoutFlock(sys::SystemCalls::Real(), EOPNOTSUPP)},
      {"fcntl: EACCES for held",
       [] {
         sys::SystemCalls c = WithoutFlock();
         c.fcntl_lock = [](int fd, int command, struct flock* lock) {
           const int done = ::fcntl(fd, command, lock);
           if (done != 0 && errno == EAGAIN) {
             errno = EACCES;
           }
           return done;
         };
         return c;
       }()},
  };
  for (const auto& [name, base] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(1)));
    sys::SystemCalls calls = base;
    VirtualClock(calls);
    sys::Calls() = calls;
    ChampionsStore first(file);
    ChampionsStore second(file);
    std::string message;
    const StoreResult written = first.Update([&](ChampionList onDisk) {
      message = Told(second.Update([](ChampionList) { return ChampionList{}; }).outcome, "saved");
      return onDisk;
    });
    EXPECT_EQ(written.outcome, kDone);
    EXPECT_EQ(message, Expected("Не удалось сохранить файл рекордов «%F»: файл больше 5 секунд "
                                "занят другой программой или другой копией игры. Прежний файл "
                                "рекордов не изменён.",
                                file));
    EXPECT_EQ(ReadBytes(file), FileOf(Ranked(1)));
    EXPECT_EQ(first.TakeNotice(), "") << "a lock worked";
  }
}

// A file system without extended attributes (ENOTSUP) has none to carry over, and where the
// new file cannot be named through /proc/self/fd (no /proc: ENOENT) it is named by its
// descriptor: the file is still replaced whole.
TEST_F(SaveChampions, NoAttributesAndNoProcAreNoReasonNotToReplaceTheFileWhole) {
  const std::pair<const char*, sys::SystemCalls> cases[] = {
      {"no extended attributes",
       [] {
         sys::SystemCalls c = sys::SystemCalls::Real();
         c.flistxattr = [](int, char*, std::size_t) -> ssize_t {
           errno = ENOTSUP;
           return -1;
         };
         return c;
       }()},
      {"no /proc/self/fd",
       [] {
         sys::SystemCalls c = sys::SystemCalls::Real();
         c.linkat = [](int fromDir, const char* from, int toDir, const char* to, int flags) {
           if (std::string(from).rfind("/proc/self/fd/", 0) == 0) {
             errno = ENOENT;
             return -1;
           }
           return ::linkat(fromDir, from, toDir, to, flags);
         };
         return c;
       }()},
  };
  for (const auto& [name, calls] : cases) {
    SCOPED_TRACE(name);
    if (std::string(name) == "no /proc/self/fd" && ::geteuid() != 0) {
      std::printf("skipped \"%s\": naming a file by its descriptor needs root\n", name);
      continue;
    }
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    const ino_t inode = InodeOf(file);
    Champions table(StoreOver(file, calls));
    EXPECT_EQ(table.LoadChampions(), kDone);
    EXPECT_EQ(table.ClearChampions(), kDone);
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_NE(InodeOf(file), inode) << "rewritten in place, not replaced whole";
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
  }
}

// A shorter table rewritten in place is followed by byte 26 until the file is cut: a cut that
// fails (or a kill before it) leaves a file that reads as the new table, not the old tail.
TEST_F(SaveChampions, AShorterTableRewrittenInPlaceHidesTheOldTailUntilTheCut) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(5)));
  sys::SystemCalls calls = RefusingNewFiles();
  calls.ftruncate = [](int, off_t) {
    errno = EIO;
    return -1;
  };
  Champions table(StoreOver(file, calls));
  EXPECT_EQ(table.LoadChampions(), kDone);
  EXPECT_EQ(table.ClearChampions(), kDone);
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes, "\x1a" + FileOf(Ranked(5)).substr(1));
  EXPECT_EQ(PairsOf(ParseChampions(bytes)), Pairs{});
  table.PendingResult() = "00:09";
  table.SetNewChampionName("Ann");
  EXPECT_EQ(table.RecordChampion().outcome, kDone);
  EXPECT_EQ(PairsOf(ParseChampions(ReadBytes(file))), (Pairs{{"Ann", "00:09"}}));
}

}  // namespace
}  // namespace fifteen
