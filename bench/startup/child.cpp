/*
 * Starts child processes with a chosen environment and log, waits for the first line one writes,
 * and ends them. A caller passes a pipe's write end to Spawn as the kept descriptor, closes its
 * own copy, reads the reply with ReadLine and later hands the pid to Stop. Stop ignores the
 * interrupt flag, so cleanup still runs once it is set.
 */
#include "bench/startup/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace startup {

volatile std::sig_atomic_t interrupted = 0;

void CheckInterrupt() {
  if (interrupted != 0) {
    throw Interrupted();
  }
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& dir, const std::string& log, int keepFd) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // Nothing outlives the tool: should it die without stopping its children, they are told.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // Ignored signals stay ignored across exec, so a tool that ignores SIGPIPE would pass that on.
    signal(sig, SIG_DFL);
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // A parent that died before prctl took effect triggers no signal; the changed parent id reveals
  // it.
  if (getppid() != parent) {
    _exit(127);
  }
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keepFd) {
      close(fd);
    }
  }
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    _exit(127);
  }
  std::vector<char*> args;
  for (const auto& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) {
    envp.push_back(const_cast<char*>(e.c_str()));
  }
  envp.push_back(nullptr);
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

std::optional<std::string> ReadLine(int fd, int ms) {
  using Clock = std::chrono::steady_clock;
  std::string line;
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    CheckInterrupt();
    pollfd p{fd, POLLIN, 0};
    // Short polls let an interrupt end the wait within about 50 ms.
    if (poll(&p, 1, 50) <= 0) {
      continue;
    }
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      break;
    }
    line.append(buf, static_cast<std::size_t>(n));
    if (const auto nl = line.find('\n'); nl != std::string::npos) {
      return line.substr(0, nl);
    }
  }
  return std::nullopt;
}

void Stop(pid_t pid) {
  // Nonzero means the child was reaped just now or is not ours, so the pid must not be signalled.
  if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
    return;
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace startup
