// What the start-up harness reads of other processes in /proc. Any process may exit while it is
// being read (a helper a program forked, a bus service ending): such a process is simply not
// there, and nothing here throws.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace startup {

// All of an open file, or nothing when a read fails (a /proc file of a process that has exited
// since it was opened fails with ESRCH).
std::optional<std::string> ReadAll(int fd);

// /proc/PID/NAME whole, or nothing when the process is gone.
std::optional<std::string> ReadProcFile(pid_t pid, const char* name);

struct ProcStat {
  pid_t ppid = 0;
  long utimeTicks = 0;
  long stimeTicks = 0;
};

// The fields of a /proc/PID/stat line the harness needs. The command name in parentheses may
// itself hold blanks and parentheses: the fields start after the last ')'.
std::optional<ProcStat> ParseStat(std::string_view stat);

// The value of "FIELD:" in a /proc/PID/status-like text (kB for the memory fields), or -1.
long StatusValue(std::string_view text, std::string_view field);

// The processes whose parent is `parent`, as far as /proc shows them while it is scanned.
std::vector<pid_t> ChildrenOf(pid_t parent);

}  // namespace startup
