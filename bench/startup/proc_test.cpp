// The harness's reading of /proc while processes come and go, and its promise that nothing it
// started outlives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup/proc.h"

namespace {

pid_t SpawnSleeper() {
  const pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  return pid;
}

void KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(ProcTest, AFileOfAProcessThatExitedWhileOpenReadsAsNothing) {
  const pid_t child = SpawnSleeper();
  ASSERT_GT(child, 0);
  const std::string path = "/proc/" + std::to_string(child) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  KillAndReap(child);
  // The very case that aborted the harness: open succeeded, the read fails with ESRCH.
  EXPECT_EQ(startup::ReadAll(fd), std::nullopt);
  close(fd);
  EXPECT_EQ(startup::ReadProcFile(child, "stat"), std::nullopt);
}

TEST(ProcTest, ReadsItsOwnStat) {
  const auto text = startup::ReadProcFile(getpid(), "stat");
  ASSERT_TRUE(text.has_value());
  const auto stat = startup::ParseStat(*text);
  ASSERT_TRUE(stat.has_value());
  EXPECT_EQ(stat->ppid, getppid());
  EXPECT_GE(stat->utimeTicks, 0);
  const auto status = startup::ReadProcFile(getpid(), "status");
  ASSERT_TRUE(status.has_value());
  EXPECT_GT(startup::StatusValue(*status, "VmRSS"), 0);
}

TEST(ProcTest, ParsesStatLines) {
  struct Case {
    const char* line;
    bool ok;
    pid_t ppid;
    long utime;
    long stime;
  };
  const Case cases[] = {
      {"42 (Xvfb) S 7 42 42 0 -1 4194560 1 0 0 0 11 22 0 0 20 0 1 0\n", true, 7, 11, 22},
      // A command name with blanks and parentheses of its own.
      {"42 (a) b (c)) R 9 42 42 0 -1 0 0 0 0 0 3 4 0 0\n", true, 9, 3, 4},
      {"42 (x) S 9 42", false, 0, 0, 0},                         // cut short
      {"", false, 0, 0, 0},                                      // empty: the process was gone
      {"42 Xvfb S 7 42 42 0 -1 0 0 0 0 0 1 2", false, 0, 0, 0},  // no name in parentheses
      {"42 (x) S seven 42 42 0 -1 0 0 0 0 0 1 2", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto stat = startup::ParseStat(c.line);
    ASSERT_EQ(stat.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(stat->ppid, c.ppid);
      EXPECT_EQ(stat->utimeTicks, c.utime);
      EXPECT_EQ(stat->stimeTicks, c.stime);
    }
  }
}

TEST(ProcTest, StatusValues) {
  const std::string status = "Name:\tfifteen\nVmHWM:\t  40000 kB\nVmRSS:\t  34400 kB\n";
  EXPECT_EQ(startup::StatusValue(status, "VmRSS"), 34400);
  EXPECT_EQ(startup::StatusValue(status, "VmHWM"), 40000);
  EXPECT_EQ(startup::StatusValue(status, "Vm"), -1);
  EXPECT_EQ(startup::StatusValue(status, "Pss"), -1);
}

// Children start and exit all the time while /proc is scanned: the scan never fails, finds the
// child that stays, and names no process that is not ours.
TEST(ProcTest, ScanWhileChildrenComeAndGo) {
  const pid_t stays = SpawnSleeper();
  ASSERT_GT(stays, 0);
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done) {
      const pid_t quick = fork();
      if (quick == 0) {
        _exit(0);
      }
      if (quick > 0) {
        waitpid(quick, nullptr, 0);
      }
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int scans = 0;
  while (std::chrono::steady_clock::now() < until) {
    const auto kids = startup::ChildrenOf(getpid());
    EXPECT_NE(std::find(kids.begin(), kids.end(), stays), kids.end());
    ++scans;
  }
  done = true;
  churn.join();
  KillAndReap(stays);
  EXPECT_GT(scans, 0);
}

// The harness, stopped by SIGTERM in the middle of a run, leaves nothing running: its X server,
// its bus and the program it was waiting for all go with it.
TEST(ProcTest, HarnessStoppedMidRunLeavesNothingBehind) {
  const char* harness = std::getenv("STARTUP_HARNESS");
  if (harness == nullptr) {
    GTEST_SKIP() << "STARTUP_HARNESS names the harness to run";
  }
  // Whatever the harness leaves behind re-parents to us, where we can see it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t run = fork();
  if (run == 0) {
    execl(harness, harness, "-n", "1", "-w", "0", "-t", "60000", "sleeper=sleep 600",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(run, 0);
  // Wait until the program of the run is up: the harness then has an X server, a bus and it.
  bool sleeping = false;
  for (int i = 0; i < 200 && !sleeping; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const pid_t p : startup::ChildrenOf(run)) {
      const auto comm = startup::ReadProcFile(p, "comm");
      sleeping = sleeping || (comm && *comm == "sleep\n");
    }
  }
  ASSERT_TRUE(sleeping) << "the harness never started its program";
  const auto started = startup::ChildrenOf(run);
  EXPECT_GE(started.size(), 3u);  // Xvfb, dbus-daemon, sleep
  kill(run, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(run, &status, 0), run);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // Give anything left a moment to re-parent, then look.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const pid_t p : started) {
    EXPECT_EQ(kill(p, 0), -1) << "process " << p << " outlived the harness";
    waitpid(p, nullptr, WNOHANG);
  }
  EXPECT_TRUE(startup::ChildrenOf(getpid()).empty());
}

}  // namespace
