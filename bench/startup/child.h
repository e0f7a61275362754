// The children the start-up harness and the idle tool start: an X server, a session bus, the
// program measured. Each is started with its own environment and log, and nothing outlives the
// tool that started it.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace startup {

// Set by a tool's own handler of SIGINT, SIGTERM or SIGHUP, so that it can stop what it started
// before it ends. A tool that installs none ends at once, and its children are sent SIGTERM.
extern volatile std::sig_atomic_t interrupted;

struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};

// Throws Interrupted once `interrupted` is set.
void CheckInterrupt();

// A child process, spawned with its own environment; stdout and stderr go to `log`, and of the
// other descriptors only `keepFd` stays open. `dir`, if not empty, is its working directory.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& dir, const std::string& log, int keepFd = -1);

// Reads the first line a child writes into a pipe, waiting at most `ms`.
std::optional<std::string> ReadLine(int fd, int ms);

// TERM, up to two seconds of grace, then KILL; reaps it.
void Stop(pid_t pid);

}  // namespace startup
