// The champions file store against real processes, users and mounts: names that are not
// regular files (which a wrong open would wait on), a player who may write only the file or not
// at all, games recording at the same moment, another user's links in a sticky folder, a file
// mounted on its own, and a file's ACL.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "champions/champions.h"
#include "champions/format.h"
#include "champions/store.h"
#include "fixtures/champions_tables.h"
#include "fixtures/child_process.h"
#include "fixtures/store_faults.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;
using namespace ::fifteen::testing;

ino_t InodeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_ino;
}

TEST(LoadChampions, ANameThatIsNotARegularFileIsReportedAtOnceAndLeftAlone) {
  struct Case {
    const char* name;
    void (*make)(const TempDir&);
    const char* cause;
  };
  const Case cases[] = {
      {"a named pipe",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "toppop.res").c_str(), 0666), 0); },
       "это именованный канал, а не обычный файл"},
      {"a symbolic link to a named pipe",
       [](const TempDir& d) {
         ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0666), 0);
         fs::create_symlink("pipe", d / "toppop.res");
       },
       "это именованный канал, а не обычный файл"},
      {"a symbolic link to /dev/zero",
       [](const TempDir& d) { fs::create_symlink("/dev/zero", d / "toppop.res"); },
       "это устройство, а не обычный файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    const std::set<std::string> names = dir.Names();
    const fs::file_type own = fs::symlink_status(dir / "toppop.res").type();
    const fs::file_type type = fs::status(dir / "toppop.res").type();
    const ChildReport report = InChild([&dir] {
      Champions table(dir / "toppop.res");
      const std::string text = Told(table.LoadChampions(), "loaded");
      return text + "|" + std::to_string(table.ChampionCount());
    });
    ASSERT_TRUE(report.ended) << "LoadChampions did not return within 10 s";
    EXPECT_EQ(report.text, "Не удалось прочитать файл рекордов «" + (dir / "toppop.res").string() +
                               "»: " + c.cause + ". Он оставлен как есть.|0");
    EXPECT_EQ(dir.Names(), names);
    EXPECT_EQ(fs::symlink_status(dir / "toppop.res").type(), own);
    EXPECT_EQ(fs::status(dir / "toppop.res").type(), type);
  }
}

TEST(SaveChampions, ANameThatIsNotARegularFileIsNotReplaced) {
  struct Case {
    const char* name;
    bool (*make)(const TempDir&);  // false: cannot be made here
    const char* cause;
  };
  const Case cases[] = {
      {"a named pipe",
       [](const TempDir& d) { return ::mkfifo((d / "toppop.res").c_str(), 0666) == 0; },
       "это именованный канал, а не обычный файл"},
      {"a symbolic link to a named pipe",
       [](const TempDir& d) {
         fs::create_symlink("pipe", d / "toppop.res");
         return ::mkfifo((d / "pipe").c_str(), 0666) == 0;
       },
       "это именованный канал, а не обычный файл"},
      // A device of the test's own (like /dev/zero), so that a fault replaces nothing outside.
      {"a symbolic link to a device",
       [](const TempDir& d) {
         fs::create_symlink("zero", d / "toppop.res");
         return ::mknod((d / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
       },
       "это устройство, а не обычный файл"},
  };
  for (const Case& c : cases) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (clearing ? ", clearing" : ", recording"));
      TempDir dir;
      if (!c.make(dir)) {
        std::printf("skipped %s: cannot be made here (%s)\n", c.name, std::strerror(errno));
        continue;
      }
      const std::set<std::string> names = dir.Names();
      const fs::file_type own = fs::symlink_status(dir / "toppop.res").type();
      const fs::file_type type = fs::status(dir / "toppop.res").type();
      const ChildReport report = InChild([&dir, clearing] {
        Champions table(dir / "toppop.res");
        return Told(ClearOrRecord(table, clearing), "saved");
      });
      ASSERT_TRUE(report.ended) << "the save did not return within 10 s";
      EXPECT_EQ(report.text, "Не удалось записать файл рекордов «" + (dir / "toppop.res").string() +
                                 "»: " + c.cause + ". Он оставлен как есть." +
                                 (clearing ? "" : std::string(kResultKept)));
      EXPECT_EQ(dir.Names(), names);
      EXPECT_EQ(fs::symlink_status(dir / "toppop.res").type(), own);
      EXPECT_EQ(fs::status(dir / "toppop.res").type(), type);
    }
  }
}

// A named pipe swapped in for the file between the look at the name and its opening: the open
// does not wait for a writer (which would never come), and the pipe is told as what it is.
TEST(LoadChampions, APipeSwappedInAtTheOpenIsNotWaitedOn) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const ChildReport report = InChild([&] {
    sys::SystemCalls calls = sys::SystemCalls::Real();
    calls.openat = [&](int at, const char* name, int flags, mode_t mode) {
      if (std::string(name) == "toppop.res" && fs::exists(dir / "pipe")) {
        fs::rename(dir / "pipe", file);
      }
      return ::openat(at, name, flags, mode);
    };
    sys::Calls() = calls;
    Champions table(std::make_unique<ChampionsStore>(file));
    return Told(table.LoadChampions(), "loaded");
  });
  ASSERT_TRUE(report.ended) << "LoadChampions waited on the pipe for 10 s";
  EXPECT_EQ(report.text, Expected("Не удалось прочитать файл рекордов «%F»: это именованный "
                                  "канал, а не обычный файл. Он оставлен как есть.",
                                  file));
  EXPECT_TRUE(fs::is_fifo(file));
}

// A file system that stops answering (a dead network share, simulated: a call of the store
// sleeps for 2 s) against a patience of 0.3 s: the call is given up and the player told, before
// the sleeping call ends; what is then still running touches nothing of the game's. A hang
// before the table was read writes nothing when it ends; a hang after the new file was written
// lets the save land later, as the message says it may.
TEST(SaveChampions, AFileSystemThatStopsAnsweringIsGivenUpAndTold) {
  struct Case {
    const char* name;
    bool inFlush;  // else in the read, before the change
  };
  for (const Case c : {Case{"hung in the read", false}, Case{"hung in the flush", true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    const ChildReport report = InChild([&] {
      auto hanging = std::make_shared<std::atomic<int>>(0);  // 1 while hung, 2 once over
      sys::SystemCalls calls = sys::SystemCalls::Real();
      calls.patience = [] { return std::chrono::milliseconds(300); };
      const auto hang = [hanging] {
        int none = 0;
        if (hanging->compare_exchange_strong(none, 1)) {
          std::this_thread::sleep_for(std::chrono::seconds(2));
          *hanging = 2;
        }
      };
      if (c.inFlush) {
        calls.fsync = [hang](int fd) {
          hang();
          return ::fsync(fd);
        };
      }
      ChampionsStore store(file);
      if (store.Load().outcome.Failed()) {  // before the file system stops answering
        return std::string("the first read failed");
      }
      if (!c.inFlush) {
        calls.read = [hang](int fd, void* buffer, std::size_t size) {
          hang();
          return ::read(fd, buffer, size);
        };
      }
      sys::Calls() = calls;
      int changes = 0;
      const auto withAnn = [&changes](ChampionList onDisk) {
        ++changes;
        onDisk.insert(onDisk.begin(), {"Ann", "00:00"});
        return onDisk;
      };
      std::string text = Told(store.Update(withAnn).outcome, "saved");
      text += std::string("|") + (*hanging == 1 ? "told while hung" : "told after the hang");
      while (*hanging != 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the rest of the save
      return text + "|" + std::to_string(changes) + "|" + ReadBytes(file);
    });
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    const std::string told =
        Expected(
            "Не удалось сохранить файл рекордов «%F»: файловая система не отвечает больше 0 "
            "секунд (может быть, пропала связь с сетевым диском). Запись может закончиться "
            "позже сама, когда файловая система ответит: тогда в файле будет новый список.",
            file) +
        "|told while hung|";
    EXPECT_EQ(
        report.text,
        told + (c.inFlush ? "1|" + FileOf({{"Ann", "00:00"}, {"N1", "00:01"}, {"N2", "00:02"}})
                          : "0|" + FileOf(Ranked(2))));
  }
}

// A player who may write toppop.res but not create files in its directory (or, in a sticky
// directory, not replace another user's file there) saves into the file itself.
TEST(SaveChampions, APlayerWhoMayWriteOnlyTheFileSavesIntoIt) {
  std::string why;
  const std::optional<Player> player = OrdinaryPlayer(why);
  if (!player) {
    GTEST_SKIP() << why;
  }
  enum class Folder { NotWritable, PassThroughOnly, Sticky };
  for (const Folder folder : {Folder::NotWritable, Folder::PassThroughOnly, Folder::Sticky}) {
    const bool sticky = folder == Folder::Sticky;
    SCOPED_TRACE(sticky                              ? "a sticky directory"
                 : folder == Folder::PassThroughOnly ? "a directory the player may only pass"
                                                     : "a directory the player may not write");
    if (folder != Folder::NotWritable && !player->becomeNobody) {
      std::printf("skipped a directory of root: it needs root\n");
      continue;
    }
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::create_directory(dir / "game");
    const fs::path file = dir / "game" / "toppop.res";
    WriteBytes(file, FileOf(Ranked(3)));
    fs::permissions(file, fs::perms(0666));
    // Owned by root when the player is "nobody"; else by the player, who then may not write it.
    fs::permissions(dir / "game", fs::perms(sticky                              ? 01777
                                            : folder == Folder::PassThroughOnly ? 0711
                                            : player->becomeNobody              ? 0755
                                                                                : 0555));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const ChildReport report = InChild([&file, &player] {
      if (!Become(*player)) {
        return std::string("skip: ") + std::strerror(errno);
      }
      Champions table(file);
      if (const ChampionsOutcome loaded = table.LoadChampions(); loaded.Failed()) {
        return Told(loaded);
      }
      table.PendingResult() = "00:01";
      table.SetNewChampionName("Ann");
      return Told(table.RecordChampion().outcome, "saved");
    });
    fs::permissions(dir / "game", fs::perms(0755));
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    if (report.text.rfind("skip: ", 0) == 0) {
      GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
    }
    EXPECT_EQ(report.text, "saved");
    Pairs expected = Ranked(3);
    expected.insert(expected.begin(), {"Ann", "00:01"});
    EXPECT_EQ(ReadBytes(file), FileOf(expected));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(info.st_uid, before.st_uid);
    EXPECT_EQ(TempDir::NamesIn(dir / "game"), std::set<std::string>{"toppop.res"});
  }
}

// As an ordinary player, in a directory of the player's own (so that the file could be
// replaced by a rename): a file the player may not read, or may not write, is never written over
// or replaced, and the message names it by its full path although the game names it
// "toppop.res".
TEST(SaveChampions, AFileThePlayerMayNotReadOrWriteIsNeverWrittenOver) {
  std::string why;
  const std::optional<Player> player = OrdinaryPlayer(why);
  if (!player) {
    GTEST_SKIP() << why;
  }
  struct Case {
    const char* name;
    fs::perms mode;
    const char* load;    // the message at start-up, or the table loaded
    const char* saving;  // the message of a record and of a clear
  };
  const Case cases[] = {
      {"write only (0200)", fs::perms(0200),
       "Не удалось прочитать файл рекордов «%F»: нет права читать этот файл.|0",
       "Не удалось прочитать файл рекордов «%F»: нет права читать этот файл. В файл ничего не "
       "записано, чтобы не потерять чемпионов, которые в нём есть."},
      {"read only (0444)", fs::perms(0444), "3",
       "Не удалось записать файл рекордов «%F»: нет права записывать в этот файл. Прежний файл "
       "рекордов не изменён."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path game = dir / "game";
    fs::create_directory(game);
    ASSERT_EQ(::chown(game.c_str(), player->uid, player->gid), 0);
    const fs::path file = game / "toppop.res";
    const std::string old = FileOf(Ranked(3));
    WriteBytes(file, old);
    ASSERT_EQ(::chown(file.c_str(), player->uid, player->gid), 0);
    fs::permissions(file, c.mode);
    const ino_t inode = InodeOf(file);
    const ChildReport report = InChild([&game, &player] {
      if (!Become(*player) || ::chdir(game.c_str()) != 0) {
        return std::string("skip: ") + std::strerror(errno);
      }
      Champions table;
      const ChampionsOutcome loaded = table.LoadChampions();
      std::string text = Told(loaded);
      text += (loaded.Failed() ? "|" : "") + std::to_string(table.ChampionCount());
      for (const bool clearing : {false, true}) {
        text += "|" + Told(ClearOrRecord(table, clearing), "saved");
      }
      return text;
    });
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    if (report.text.rfind("skip: ", 0) == 0) {
      GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
    }
    EXPECT_EQ(report.text, Expected(std::string(c.load) + "|" + c.saving +
                                        std::string(kResultKept) + "|" + c.saving,
                                    file));
    fs::permissions(file, fs::perms(0600));
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(InodeOf(file), inode) << "the file was replaced";
    EXPECT_EQ(TempDir::NamesIn(game), std::set<std::string>{"toppop.res"});
  }
}

// Games that record at the same moment, half of them replacing the file and half rewriting it in
// place: every result that is among the ten best of all is in the file, ranked.
TEST(TwoGames, GamesRecordingAtOnceKeepTheTenBestOfAll) {
  constexpr int kGames = 8;
  constexpr int kResults = 5;
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, "");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> games;
  for (int g = 0; g < kGames; ++g) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
      ::close(go[1]);
      char byte = 0;
      int status = ::read(go[0], &byte, 1) == 0 ? 0 : 2;  // all start when the pipe closes
      sys::Calls() = g % 2 == 1 ? RefusingNewFiles() : sys::SystemCalls::Real();
      Champions table(std::make_unique<ChampionsStore>(file));
      ChampionsOutcome failed = table.LoadChampions();
      for (int r = 0; r < kResults && !failed.Failed(); ++r) {
        // Times spread so that the games' results interleave in rank.
        const int second = 1 + r * kGames + g;
        table.PendingResult() =
            "00:" + std::string(second < 10 ? "0" : "") + std::to_string(second);
        table.SetNewChampionName("G" + std::to_string(g));
        failed = table.RecordChampion().outcome;
      }
      if (failed.Failed()) {
        std::fprintf(stderr, "game %d: %s\n", g, std::string(failed.Text()).c_str());
        status = 1;
      }
      ::_exit(status);
    }
    games.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a game failed to record";
  }
  Pairs best;
  for (int second = 1; second <= 10; ++second) {
    best.emplace_back("G" + std::to_string((second - 1) % kGames),
                      "00:" + std::string(second < 10 ? "0" : "") + std::to_string(second));
  }
  EXPECT_EQ(ReadBytes(file), FileOf(best));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
}

// Runs `command` through the shell; its exit status, or -1.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A setting of the kernel's (fs.protected_symlinks, fs.protected_hardlinks) set to `value`
// while it lives, then put back.
class KernelSetting {
 public:
  KernelSetting(std::string name, int value) : file_("/proc/sys/fs/" + std::move(name)) {
    std::ifstream in(file_);
    if (!(in >> before_)) {
      return;
    }
    set_ = Write(value);
  }
  ~KernelSetting() {
    if (set_) {
      EXPECT_TRUE(Write(before_)) << file_ << " not put back to " << before_;
    }
  }
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;
  bool Set() const { return set_; }

 private:
  bool Write(int value) const {
    std::ofstream out(file_);
    out << value << "\n";
    out.flush();
    return static_cast<bool>(out);
  }
  std::string file_;
  int before_ = -1;
  bool set_ = false;
};

// For real, as root with two ordinary users (ids no account has; setpriv makes the neighbour's
// link): in a sticky folder all may write, the neighbour plants a link to the player's own file
// under the game's name. Whatever fs.protected_symlinks says, the player's file is never
// written and keeps its permissions, and the player is told why.
TEST(SaveChampions, ANeighboursLinkInAStickyFolderLeavesThePlayersFileAlone) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as two other users";
  }
  if (Shell("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "setpriv (util-linux) is missing";
  }
  const uid_t player = 4201;
  const uid_t neighbour = 4202;
  for (const int protect : {0, 1}) {
    SCOPED_TRACE("fs.protected_symlinks=" + std::to_string(protect));
    const KernelSetting setting("protected_symlinks", protect);
    if (!setting.Set()) {
      GTEST_SKIP() << "cannot set fs.protected_symlinks here";
    }
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path home = dir / "home";
    const fs::path shared = dir / "shared";
    fs::create_directory(home);
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    const fs::path profile = home / ".profile";
    WriteBytes(profile, "PATH=/usr/bin\n");
    fs::permissions(profile, fs::perms(0644));
    ASSERT_EQ(::chown(home.c_str(), player, player), 0);
    ASSERT_EQ(::chown(profile.c_str(), player, player), 0);
    const fs::path file = shared / "toppop.res";
    ASSERT_EQ(Shell("setpriv --reuid=" + std::to_string(neighbour) +
                    " --regid=" + std::to_string(neighbour) + " --clear-groups ln -s " +
                    profile.string() + " " + file.string()),
              0);
    const ChildReport report = InChild([&] {
      if (!BecomeUser(player, player)) {
        return std::string("skip: ") + std::strerror(errno);
      }
      std::string text;
      Champions table(std::make_unique<ChampionsStore>(file));
      for (int step = 0; step < 3; ++step) {
        ChampionsOutcome outcome;
        if (step == 0) {
          outcome = table.LoadChampions();
        } else if (step == 1) {
          table.PendingResult() = "00:01";
          table.SetNewChampionName("Ann");
          outcome = table.RecordChampion().outcome;
        } else {
          outcome = table.ClearChampions();
        }
        text += Told(outcome, "done") + "|";
      }
      return text;
    });
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    if (report.text.rfind("skip: ", 0) == 0) {
      GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
    }
    const std::string refused = Expected(
        "Не удалось открыть файл рекордов «%F»: это символическая ссылка другого пользователя в "
        "общем каталоге, куда могут писать другие пользователи, и по такой ссылке игра не "
        "переходит. Ссылка "
        "оставлена как есть.",
        file);
    EXPECT_EQ(report.text,
              refused + "|" + refused + std::string(kResultKept) + "|" + refused + "|");
    EXPECT_EQ(ReadBytes(profile), "PATH=/usr/bin\n");
    EXPECT_EQ(fs::status(profile).permissions(), fs::perms(0644));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(TempDir::NamesIn(home), std::set<std::string>{".profile"});
  }
}

// A file bind-mounted on its own, as containers and sandboxes do: no rename can replace it, so
// it is rewritten in place. In a private mount namespace of a child process; needs root.
TEST(SaveChampions, AFileMountedOnItsOwnIsRewrittenInPlace) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  const fs::path outside = dir / "outside.res";
  WriteBytes(file, "");
  WriteBytes(outside, FileOf(Ranked(2)));
  const ChildReport report = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(outside.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("skip: ") + std::strerror(errno);
    }
    Champions table(std::make_unique<ChampionsStore>(file));
    if (const ChampionsOutcome loaded = table.LoadChampions(); loaded.Failed()) {
      return Told(loaded);
    }
    table.PendingResult() = "00:00";
    table.SetNewChampionName("Ann");
    return Told(table.RecordChampion().outcome, "saved");
  });
  ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
  if (report.text.rfind("skip: ", 0) == 0) {
    GTEST_SKIP() << "cannot bind-mount a file here (" << report.text.substr(6) << ")";
  }
  EXPECT_EQ(report.text, "saved");
  EXPECT_EQ(ReadBytes(outside), FileOf({{"Ann", "00:00"}, {"N1", "00:01"}, {"N2", "00:02"}}));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"outside.res", "toppop.res"}));
}

// Another program holds the lock (flock(1) of util-linux): when the patience is over, the
// player is told which program, not "another copy of the game".
TEST(SaveChampions, ABusyFileNamesTheProgramThatHoldsIt) {
  if (Shell("command -v flock >/dev/null") != 0) {
    GTEST_SKIP() << "flock (util-linux) is missing";
  }
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  const fs::path ready = dir / "ready";
  // flock takes the lock, then runs the shell that says so and waits.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::setpgid(0, 0);  // a group of its own, so that the shell and its sleep go with it
    ::execlp("flock", "flock", file.c_str(), "sh", "-c",
             ("touch " + ready.string() + "; sleep 30").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 1000 && !fs::exists(ready); ++i) {
    ::usleep(10000);
  }
  ASSERT_TRUE(fs::exists(ready)) << "flock did not start";
  sys::SystemCalls calls = sys::SystemCalls::Real();
  VirtualClock(calls);
  sys::Calls() = calls;
  ChampionsStore store(file);
  const std::string message =
      Told(store.Update([](ChampionList onDisk) { return onDisk; }).outcome);
  sys::Calls() = sys::SystemCalls::Real();
  ::kill(-holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(message, Expected("Не удалось сохранить файл рекордов «%F»: файл больше 5 секунд "
                              "занят программой «flock» (процесс " +
                                  std::to_string(holder) + "). Прежний файл рекордов не изменён.",
                              file));
  EXPECT_EQ(ReadBytes(file), FileOf(Ranked(1)));
}

// A holder of the lock chooses its own name (it may hold a line break, a closing quote and a
// right-to-left override): the player reads it with those replaced, the game's own words after
// it as they stand.
TEST(SaveChampions, AHoldersNameCannotBreakOrTurnTheMessage) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  // The holder is sleep(1) run under a name of its choosing (the kernel names a process after
  // the file it was started from), keeping the lock it took before.
  const fs::path named = dir / "game\n\xC2\xBB \xE2\x80\xAEok";
  fs::create_symlink("/bin/sleep", named);
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) {
      ::_exit(1);
    }
    ::execl(named.c_str(), "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  char byte = 0;
  ::close(ready[1]);
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the holder did not take the lock";
  // Started as sleep(1) once the pipe closes on exec.
  ASSERT_EQ(::read(ready[0], &byte, 1), 0);
  ::close(ready[0]);
  sys::SystemCalls calls = sys::SystemCalls::Real();
  VirtualClock(calls);
  sys::Calls() = calls;
  const std::string message =
      Told(ChampionsStore(file).Update([](ChampionList onDisk) { return onDisk; }).outcome);
  sys::Calls() = sys::SystemCalls::Real();
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(message, Expected("Не удалось сохранить файл рекордов «%F»: файл больше 5 секунд "
                              "занят программой «game" +
                                  r + "\xC2\xBB " + r + "ok» (процесс " + std::to_string(holder) +
                                  "). Прежний файл рекордов не изменён.",
                              file));
}

}  // namespace
}  // namespace fifteen

namespace fifteen {
namespace {

// Runs `command` as `uid` (and `gid`, with `group` as its only other group when given).
int ShellAs(uid_t uid, gid_t gid, const std::string& command, gid_t group = 0) {
  return Shell(
      "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
      (group != 0 ? " --groups=" + std::to_string(group) : std::string(" --clear-groups")) +
      " sh -c '" + command + "'");
}

// For real, as root with two ordinary users (ids no account has) and the kernel's own
// protections switched off, as on many machines: in a folder others may write, the neighbour
// makes the game's name lead to a file of the player's own. A hard link to it in a sticky
// folder; a folder along the path replaced by a link to the player's private folder; a link in
// a folder shared by a group (setgid, not sticky). The player's record and clear never write
// that file, and say what was refused and why.
TEST(SaveChampions, NothingANeighbourPlantsInASharedFolderMakesTheGameWriteThePlayersFiles) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as two other users";
  }
  if (Shell("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "setpriv (util-linux) is missing";
  }
  const KernelSetting hardlinks("protected_hardlinks", 0);
  const KernelSetting symlinks("protected_symlinks", 0);
  if (!hardlinks.Set() || !symlinks.Set()) {
    GTEST_SKIP() << "cannot switch off fs.protected_hardlinks and fs.protected_symlinks here";
  }
  const uid_t player = 4201;
  const uid_t neighbour = 4202;
  const gid_t team = 4300;  // the group both belong to
  enum class Plant { HardLink, FolderLink, LinkInAGroupFolder };
  for (const Plant plant : {Plant::HardLink, Plant::FolderLink, Plant::LinkInAGroupFolder}) {
    for (const bool clearing : {false, true}) {
      SCOPED_TRACE(std::string(plant == Plant::HardLink     ? "a hard link in a sticky folder"
                               : plant == Plant::FolderLink ? "a folder link along the path"
                                                            : "a link in a group's folder") +
                   (clearing ? ", clearing" : ", recording"));
      TempDir dir;
      fs::permissions(dir.Path(), fs::perms(0755));
      const fs::path home = dir / "home";
      const fs::path shared = dir / "shared";
      fs::create_directories(home / "private");
      fs::create_directory(shared);
      const fs::path victim =
          plant == Plant::FolderLink ? home / "private" / "toppop.res" : home / ".profile";
      const std::string secret = "PATH=/usr/bin\n";
      WriteBytes(victim, secret);
      fs::permissions(victim, fs::perms(0644));
      ASSERT_EQ(Shell("chown -R " + std::to_string(player) + ":" + std::to_string(player) + " " +
                      home.string()),
                0);
      fs::path file = shared / "toppop.res";  // the name the player's game opens
      std::string expected;
      if (plant == Plant::HardLink) {
        fs::permissions(shared, fs::perms(01777));
        ASSERT_EQ(ShellAs(neighbour, neighbour, "ln " + victim.string() + " " + file.string()), 0);
        expected =
            "Не удалось сохранить файл рекордов «%F»: у файла несколько имён (жёстких "
            "ссылок), а каталог «%D» открыт на запись другим пользователям: другое имя "
            "может быть чужим файлом, и переписывать его игра не станет. Прежний файл "
            "рекордов не изменён.";
      } else if (plant == Plant::FolderLink) {
        // The player keeps a link ~/toppop.res -> shared/game/toppop.res; the neighbour's folder
        // "game" in the sticky folder is swapped for a link to the player's private folder.
        fs::permissions(shared, fs::perms(01777));
        const fs::path game = shared / "game";
        ASSERT_EQ(ShellAs(neighbour, neighbour,
                          "mkdir -m 777 " + game.string() + " && mv " + game.string() + " " +
                              (shared / "old").string() + " && ln -s " +
                              (home / "private").string() + " " + game.string()),
                  0);
        file = home / "toppop.res";
        fs::create_symlink(game / "toppop.res", file);
        ASSERT_EQ(::lchown(file.c_str(), player, player), 0);
        expected =
            "Не удалось открыть файл рекордов «%F»: путь к нему идёт через символическую "
            "ссылку «" +
            game.string() +
            "» другого пользователя в общем каталоге, куда могут писать другие "
            "пользователи, и по такой ссылке игра не переходит. Ссылка оставлена как есть.";
      } else {
        ASSERT_EQ(::chown(shared.c_str(), 0, team), 0);
        fs::permissions(shared, fs::perms(02775));
        ASSERT_EQ(
            ShellAs(neighbour, neighbour, "ln -s " + victim.string() + " " + file.string(), team),
            0);
        expected =
            "Не удалось открыть файл рекордов «%F»: это символическая ссылка другого "
            "пользователя в общем каталоге, куда могут писать другие пользователи, и по "
            "такой ссылке игра не переходит. Ссылка оставлена как есть.";
      }
      const ChildReport report = InChild([&] {
        const gid_t groups[] = {team};
        if (::setgroups(1, groups) != 0 || ::setresgid(player, player, player) != 0 ||
            ::setresuid(player, player, player) != 0) {
          return std::string("skip: ") + std::strerror(errno);
        }
        Champions table(std::make_unique<ChampionsStore>(file));
        return Told(ClearOrRecord(table, clearing), "saved");
      });
      ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
      if (report.text.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
      }
      EXPECT_EQ(report.text, Expected(expected, file, !clearing, shared));
      EXPECT_EQ(ReadBytes(victim), secret);
      EXPECT_EQ(fs::status(victim).permissions(), fs::perms(0644));
    }
  }
}

// For real, with two ordinary users: a neighbour who may read the player's 0644 toppop.res
// holds a lock on it (shared, as a reader takes it, or exclusive, which a reader may take too)
// for as long as it likes. The player's record and clear go through at once and are on disk;
// the player is told once that the file is written without the lock. Another copy of the
// player's own holding the lock is still waited for (the tests of the lock show it).
TEST(SaveChampions, ANeighboursLockOnThePlayersFileDoesNotHoldOffTheSaves) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as two other users";
  }
  const uid_t player = 4201;
  const uid_t neighbour = 4202;
  for (const int how : {LOCK_SH, LOCK_EX}) {
    SCOPED_TRACE(how == LOCK_SH ? "a shared lock" : "an exclusive lock");
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path home = dir / "home";
    fs::create_directory(home);
    const fs::path file = home / "toppop.res";
    WriteBytes(file, FileOf(Ranked(2)));
    fs::permissions(file, fs::perms(0644));
    ASSERT_EQ(Shell("chown -R " + std::to_string(player) + ":" + std::to_string(player) + " " +
                    home.string()),
              0);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = BecomeUser(neighbour, neighbour) ? ::open(file.c_str(), O_RDONLY) : -1;
      if (fd < 0 || ::flock(fd, how) != 0 || ::write(ready[1], "x", 1) != 1) {
        ::_exit(1);
      }
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool held = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const ChildReport report = InChild([&] {
      if (!BecomeUser(player, player)) {
        return std::string("skip: ") + std::strerror(errno);
      }
      ChampionsStore* store = new ChampionsStore(file);
      Champions table{std::unique_ptr<ChampionsStore>(store)};
      if (const ChampionsOutcome loaded = table.LoadChampions(); loaded.Failed()) {
        return Told(loaded);
      }
      table.PendingResult() = "00:00";
      table.SetNewChampionName("Ann");
      if (const ChampionsOutcome recorded = table.RecordChampion().outcome; recorded.Failed()) {
        return Told(recorded);
      }
      std::string text = ReadBytes(file) + "|" + store->TakeNotice() + "|";
      if (const ChampionsOutcome cleared = table.ClearChampions(); cleared.Failed()) {
        return Told(cleared);
      }
      text += ReadBytes(file) + "|" + store->TakeNotice();
      return text;
    });
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(held) << "the neighbour could not lock the file";
    ASSERT_TRUE(report.ended) << "the child did not finish within 10 s";
    if (report.text.rfind("skip: ", 0) == 0) {
      GTEST_SKIP() << "cannot become another user here (" << report.text << ")";
    }
    EXPECT_EQ(report.text, FileOf({{"Ann", "00:00"}, {"N1", "00:01"}, {"N2", "00:02"}}) + "|" +
                               Expected("Файл рекордов «%F» держит заблокированным программа "
                                        "другого пользователя. Игра записывает файл без "
                                        "блокировки: перечитывает его после каждой своей записи "
                                        "и повторяет запись, если её затёрла другая копия игры.",
                                        file) +
                               "||");
  }
}

// The lock taken by a process that has ended, living on in another that shares the open file
// (as `exec 9<file; flock 9; exec sleep` does): /proc/locks names the ended one, whose user
// cannot be known, so the lock is waited for as another copy's, never taken for a neighbour's.
TEST(SaveChampions, ALockWhoseTakerEndedIsStillWaitedFor) {
  TempDir dir;
  const fs::path file = dir / "toppop.res";
  WriteBytes(file, FileOf(Ranked(1)));
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    const pid_t taker = ::fork();
    if (taker == 0) {
      ::_exit(fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 0 : 1);
    }
    int status = 1;
    ::waitpid(taker, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ::write(ready[1], "x", 1) != 1) {
      ::_exit(1);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  sys::SystemCalls calls = sys::SystemCalls::Real();
  VirtualClock(calls);
  sys::Calls() = calls;
  const std::string message = Told(
      ChampionsStore(file).Update([](ChampionList) { return ChampionList{}; }).outcome, "saved");
  sys::Calls() = sys::SystemCalls::Real();
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(held) << "the lock could not be taken";
  EXPECT_EQ(message, Expected("Не удалось сохранить файл рекордов «%F»: файл больше 5 секунд занят "
                              "другой программой или другой копией игры. Прежний файл рекордов "
                              "не изменён.",
                              file));
  EXPECT_EQ(ReadBytes(file), FileOf(Ranked(1)));
}

}  // namespace
}  // namespace fifteen
