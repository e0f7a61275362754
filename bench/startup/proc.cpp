/*
 * Reads facts about processes from /proc as text and picks single values out of it. ChildrenOf
 * scans the numbered folders, fetches each stat file through ReadProcFile and ReadAll, and keeps
 * the pids whose parsed parent matches. A process may vanish between two steps, so failure comes
 * back as an empty optional, -1 or a skipped entry.
 */
#include "bench/startup/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace startup {

std::optional<std::string> ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) {
      return text;
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      // Text read so far is dropped, so a caller cannot take part of a file for the whole.
      return std::nullopt;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> ReadProcFile(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  auto text = ReadAll(fd);
  close(fd);
  return text;
}

std::optional<ProcStat> ParseStat(std::string_view stat) {
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  // Fields 3 (state) onwards, blank-separated: 4 is the parent, 14 and 15 the CPU times.
  std::string_view rest = stat.substr(close + 1);
  ProcStat s;
  // The pid and the name count as fields 1 and 2. In "42 (x) S 7" the loop therefore numbers S as
  // 3 and 7 as 4, the parent.
  int field = 2;
  bool sawParent = false;
  bool sawTimes = false;
  while (!rest.empty()) {
    const auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(" \n");
    const std::string word(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    ++field;
    char* tail = nullptr;
    const long value = std::strtol(word.c_str(), &tail, 10);
    // The whole word must parse. The state letter fails this without harm, since the result
    // matters only for fields 4, 14 and 15.
    const bool number = tail != word.c_str() && *tail == '\0';
    if (field == 4) {
      if (!number) {
        return std::nullopt;
      }
      s.ppid = static_cast<pid_t>(value);
      sawParent = true;
    } else if (field == 14 || field == 15) {
      if (!number) {
        return std::nullopt;
      }
      (field == 14 ? s.utimeTicks : s.stimeTicks) = value;
      if (field == 15) {
        sawTimes = true;
        break;
      }
    }
  }
  if (!sawParent || !sawTimes) {
    return std::nullopt;
  }
  return s;
}

long StatusValue(std::string_view text, std::string_view field) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // The colon must follow the name at once, so "Vm" does not match "VmRSS:". The conversion then
    // skips blanks and stops at the unit: "VmRSS: 34400 kB" gives 34400.
    if (line.size() > field.size() && line.substr(0, field.size()) == field &&
        line[field.size()] == ':') {
      return std::atol(std::string(line.substr(field.size() + 1)).c_str());
    }
    if (end == std::string_view::npos) {
      break;
    }
    at = end + 1;
  }
  return -1;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> kids;
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) {
    return kids;
  }
  while (const dirent* entry = readdir(proc.get())) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    const auto stat = ReadProcFile(pid, "stat");
    if (!stat) {
      continue;  // gone since the folder was listed
    }
    const auto parsed = ParseStat(*stat);
    // Only direct children match; one that has exited but is not yet reaped still counts.
    if (parsed && parsed->ppid == parent) {
      kids.push_back(pid);
    }
  }
  return kids;
}

}  // namespace startup
