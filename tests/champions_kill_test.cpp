// Saves killed at random moments: a child process records and clears champions in a loop and is
// killed with SIGKILL, again and again, both where the file is replaced whole and where it is
// rewritten in place, with names from one byte to the longest kept (1 MiB). After every kill the
// file must read as the last table the child finished or the one it was writing; rewritten in
// place, a table longer than one page (4 KiB) may be torn, and is counted. A temporary file a
// kill leaves behind must be gone after the next save. FIFTEEN_CHAMPIONS_KILLS sets the kills of
// each way (`make soak` runs many); FIFTEEN_CHAMPIONS_KILL_SEED replays a run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "champions/champions.h"
#include "champions/format.h"
#include "champions/store.h"
#include "fixtures/champions_files.h"
#include "fixtures/outcomes.h"
#include "fixtures/store_faults.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The table's rule stated apart: the first rank whose time is equal or slower, ten at most.
ChampionList WithResult(ChampionList table, const ChampionEntry& entry) {
  auto at = table.begin();
  while (at != table.end() && at->time < entry.time) {
    ++at;
  }
  table.insert(at, entry);
  if (table.size() > kMaxChampions) {
    table.pop_back();
  }
  return table;
}

void WriteMessage(int fd, const std::string& text) {
  const std::string message = std::to_string(text.size()) + ":" + text;
  for (std::size_t at = 0; at < message.size();) {
    const ssize_t n = ::write(fd, message.data() + at, message.size() - at);
    if (n <= 0) {
      ::_exit(3);
    }
    at += static_cast<std::size_t>(n);
  }
}

// What the parent is told of a table: its file's hash and size (a table of long names is too
// large to pass whole at every save).
std::string DigestOf(const std::string& fileBytes) {
  return std::to_string(std::hash<std::string>{}(fileBytes)) + " " +
         std::to_string(fileBytes.size());
}

// The size a digest tells.
std::size_t SizeOf(const std::string& digest) {
  return std::stoul(digest.substr(digest.find(' ') + 1));
}

// A name of one byte up to the longest kept, mostly short, so that tables both under and over
// a page are written, and the file grows and shrinks.
std::string RandomName(std::mt19937_64& rng) {
  const std::size_t length = rng() % 4 == 0   ? 1 + rng() % kMaxChampionLineBytes
                             : rng() % 4 == 0 ? 1 + rng() % 4096
                                              : 1 + rng() % 30;
  return std::string(length, static_cast<char>('a' + rng() % 26));
}

// The child: before each save it tells the parent the file it is about to write, then saves.
[[noreturn]] void SaveForever(const fs::path& file, bool inPlace, std::uint64_t seed, int out) {
  std::mt19937_64 rng(seed);
  // A folder that refuses every new file, as one of another user does: the store then rewrites
  // the file in place.
  sys::Calls() = inPlace ? testing::RefusingNewFiles() : sys::SystemCalls::Real();
  Champions table(std::make_unique<ChampionsStore>(file));
  ChampionsOutcome failed = table.LoadChampions();
  if (!failed.Failed()) {
    ChampionList now;
    for (std::size_t i = 1; i <= table.ChampionCount(); ++i) {
      now.push_back({table.ChampionNames()[i], table.ChampionTimes()[i]});
    }
    WriteMessage(out, "ready");
    for (std::uint64_t n = 0;; ++n) {
      if (rng() % 8 == 0) {
        now.clear();
        WriteMessage(out, DigestOf(FormatChampions(now)));
        if (failed = table.ClearChampions(); failed.Failed()) {
          break;
        }
        continue;
      }
      const std::string name = RandomName(rng);
      const unsigned seconds = static_cast<unsigned>(rng() % 600);
      char time[6];
      std::snprintf(time, sizeof time, "%02u:%02u", seconds / 60, seconds % 60);
      now = WithResult(now, {name, time});
      WriteMessage(out, DigestOf(FormatChampions(now)));
      table.PendingResult() = time;
      table.SetNewChampionName(name);
      if (failed = table.RecordChampion().outcome; failed.Failed()) {
        break;
      }
    }
  }
  WriteMessage(out, "!" + std::string(failed.Text()));
  ::_exit(1);
}

// What the child said, in order.
std::vector<std::string> Messages(int in) {
  std::string all;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    all.append(buffer, static_cast<std::size_t>(n));
  }
  std::vector<std::string> messages;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t colon = all.find(':', at);
    if (colon == std::string::npos) {
      break;
    }
    const std::size_t size = std::stoul(all.substr(at, colon - at));
    if (colon + 1 + size > all.size()) {
      break;  // killed in the middle of telling
    }
    messages.push_back(all.substr(colon + 1, size));
    at = colon + 1 + size;
  }
  return messages;
}

std::string Names(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) {
    text += " " + n;
  }
  return text;
}

// The digest of the file as the game would write its table (a torn file has none of the child's).
std::string DigestOnDisk(const fs::path& file) {
  return DigestOf(FormatChampions(ParseChampions(ReadBytes(file))));
}

TEST(KilledSave, TheFileReadsAsTheOldOrTheNewTableAndNoTemporaryOutlivesTheNextSave) {
  const std::uint64_t kills = FromEnvironment("FIFTEEN_CHAMPIONS_KILLS", 300);
  const std::uint64_t seed = FromEnvironment(
      "FIFTEEN_CHAMPIONS_KILL_SEED",
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::printf("FIFTEEN_CHAMPIONS_KILL_SEED=%llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);

  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced whole");
    TempDir dir;
    const fs::path file = dir / "toppop.res";
    WriteBytes(file, FormatChampions({{"Ann", "01:00"}, {"Bob", "02:00"}}));
    std::string done = DigestOnDisk(file);  // the table last known to be in the file
    int newTable = 0;
    int oldTable = 0;
    int torn = 0;
    int longTables = 0;  // kills while a table over a page was written in place
    int temporaries = 0;
    for (std::uint64_t kill = 0; kill < kills && !HasFailure(); ++kill) {
      int pipeFds[2];
      ASSERT_EQ(::pipe(pipeFds), 0);
      const std::uint64_t childSeed = rng();
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0) << std::strerror(errno);
      if (pid == 0) {
        ::close(pipeFds[0]);
        SaveForever(file, inPlace, childSeed, pipeFds[1]);
      }
      ::close(pipeFds[1]);
      // Killed at any moment from its start to a few saves on.
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
      ::kill(pid, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const std::vector<std::string> told = Messages(pipeFds[0]);
      ::close(pipeFds[0]);
      for (const std::string& m : told) {
        ASSERT_NE(m.rfind("!", 0), 0u) << "the child failed: " << m.substr(1);
      }
      ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

      // The saves the child began: all but the last one were finished.
      std::vector<std::string> tables;
      for (const std::string& m : told) {
        if (m != "ready") {
          tables.push_back(m);
        }
      }
      const std::string before = tables.size() >= 2 ? tables[tables.size() - 2] : done;
      const std::string being = tables.empty() ? done : tables.back();
      // In place, one write of up to a page (the table and byte 26) cannot be torn by a kill.
      const bool promised = !inPlace || SizeOf(being) + 1 <= 4096;
      longTables += promised ? 0 : 1;
      const std::string onDisk = DigestOnDisk(file);
      if (onDisk == being) {
        ++newTable;
        done = being;
      } else if (onDisk == before) {
        ++oldTable;
        done = before;
      } else {
        ASSERT_FALSE(promised) << "after kill " << kill << " the file reads as neither the old "
                               << "table nor the new one (" << SizeOf(being) << " bytes)";
        ++torn;
        done = onDisk;
      }

      // A kill between naming the new file and renaming it may leave one temporary file; the
      // next save removes it, so there is never more than one.
      std::set<std::string> names = dir.Names();
      names.erase("toppop.res");
      if (!names.empty()) {
        ++temporaries;
        ASSERT_EQ(names.size(), 1u) << "temporary files pile up:" << Names(names);
        ASSERT_EQ(names.begin()->rfind(".toppop.res.tmp-", 0), 0u) << *names.begin();
      }
    }
    // One last save, left to finish.
    Champions table(file);
    EXPECT_EQ(table.LoadChampions(), kDone);
    EXPECT_EQ(table.SaveChampions(), kDone);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"toppop.res"});
    EXPECT_EQ(DigestOnDisk(file), done);
    std::printf(
        "%s: %llu kills; the file read as the table being written %d times, as the one before "
        "%d times, torn %d times (of %d kills while a table over 4 KiB was written); a temporary "
        "file was left %d times\n",
        inPlace ? "in place" : "whole", static_cast<unsigned long long>(kills), newTable, oldTable,
        torn, longTables, temporaries);
  }
}

}  // namespace
}  // namespace fifteen
