// Feeds any bytes to the champions loader as the content of toppop.res, through an in-memory
// file, and checks what the table must always hold:
// - it matches a plain whole-buffer reading of the same rules, however the reads are chunked;
// - it never holds more than ten pairs of lines of at most kMaxChampionLineBytes, whatever the
//   size of the input (the memory bound);
// - what it saves reads back as the same table, also after a name made of the same bytes was
//   recorded.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "champions/champions.h"
#include "puzzle/game_window.h"

namespace fifteen {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "champions fuzz: %s\n", what);
  std::abort();
}

// The reading rules applied to the whole buffer at once.
Pairs ReadByTheRules(std::string_view bytes) {
  const std::size_t stop = bytes.find('\x1a');
  if (stop != std::string_view::npos) {
    bytes = bytes.substr(0, stop);
  }
  std::size_t pos = 0;
  const auto line = [&]() {
    const std::size_t cr = bytes.find('\r', pos);
    const std::size_t end = cr == std::string_view::npos ? bytes.size() : cr;
    std::string text(bytes.substr(pos, end - pos).substr(0, kMaxChampionLineBytes));
    pos = end;
    if (cr != std::string_view::npos) {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') {
        ++pos;
      }
    }
    return text;
  };
  Pairs pairs;
  while (pairs.size() < kMaxChampions && pos < bytes.size()) {
    std::string name = line();
    std::string time = line();
    pairs.emplace_back(std::move(name), std::move(time));
  }
  return pairs;
}

// toppop.res held in memory: reads come in pieces of `chunk` bytes at most, and a save's
// temporary file replaces the content when it is renamed.
struct MemoryFile {
  static constexpr int kReading = 1000;
  static constexpr int kWriting = 1001;

  std::string content;
  std::string written;
  std::size_t readAt = 0;
  std::size_t chunk = 1 << 16;

  ChampionsFileCalls Calls() {
    ChampionsFileCalls calls;
    calls.open = [this](const char*, int flags, mode_t) {
      if ((flags & O_CREAT) != 0) {
        written.clear();
        return kWriting;
      }
      readAt = 0;
      return kReading;
    };
    calls.read = [this](int fd, void* buffer, std::size_t size) -> ssize_t {
      if (fd != kReading) {
        Broken("read from a file not opened for reading");
      }
      std::size_t n = content.size() - readAt;
      n = n < size ? n : size;
      n = n < chunk ? n : chunk;
      std::memcpy(buffer, content.data() + readAt, n);
      readAt += n;
      return static_cast<ssize_t>(n);
    };
    calls.write = [this](int fd, const void* buffer, std::size_t size) -> ssize_t {
      if (fd != kWriting) {
        Broken("the loader wrote to the file");
      }
      written.append(static_cast<const char*>(buffer), size);
      return static_cast<ssize_t>(size);
    };
    calls.fstat = [](int, struct stat* info) {
      *info = {};
      info->st_mode = S_IFREG | 0644;
      return 0;
    };
    calls.fsync = [](int) { return 0; };
    calls.close = [](int) { return 0; };
    calls.rename = [this](const char*, const char*) {
      content = written;
      return 0;
    };
    return calls;
  }
};

// A directory that does not exist, so that nothing outside the memory file is ever touched.
constexpr const char* kFile = "/nonexistent-fifteen-fuzz/toppop.res";

Pairs TableOf(const Champions& table) {
  if (table.ChampionCount() > kMaxChampions) {
    Broken("more than ten champions");
  }
  Pairs pairs;
  for (std::size_t i = 1; i <= kMaxChampions; ++i) {
    const std::string& name = table.ChampionNames()[i];
    const std::string& time = table.ChampionTimes()[i];
    // The memory bound: a kept line is never longer, nor much larger in memory, than the bound.
    for (const std::string* s : {&name, &time}) {
      if (s->size() > kMaxChampionLineBytes || s->capacity() > 2 * kMaxChampionLineBytes + 64) {
        Broken("a kept line is over the bound");
      }
    }
    if (i <= table.ChampionCount()) {
      pairs.emplace_back(name, time);
    } else if (!name.empty() || !time.empty()) {
      Broken("an entry above the count is filled");
    }
  }
  return pairs;
}

Pairs Load(std::string_view bytes, std::size_t chunk) {
  MemoryFile file;
  file.content.assign(bytes);
  file.chunk = chunk;
  Champions table(kFile, file.Calls());
  table.LoadChampions();
  if (file.content != bytes) {
    Broken("loading changed the file");
  }
  return TableOf(table);
}

}  // namespace
}  // namespace fifteen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fifteen;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const Pairs expected = ReadByTheRules(bytes);
  if (Load(bytes, 1 << 16) != expected) {
    Broken("the table differs from the reading rules");
  }
  // Odd, small pieces put every line end and every byte 26 on a chunk boundary somewhere.
  const std::size_t chunk = 1 + size % 7;
  if (size <= 16384 && Load(bytes, chunk) != expected) {
    Broken("the table depends on how the file is read");
  }

  // What is saved reads back as the same table, also with a new champion whose name and time
  // are made of the same bytes.
  MemoryFile file;
  file.content.assign(bytes);
  Champions table(kFile, file.Calls());
  table.LoadChampions();
  table.SaveChampions();
  if (Load(file.content, 1 << 16) != expected) {
    Broken("a saved table reads back differently");
  }
  table.PendingResult().assign(bytes.substr(0, 8));
  table.SetNewChampionName(bytes.substr(size / 2));
  if (table.ChampionCount() < kMaxChampions ||
      table.PendingResult() < table.ChampionTimes()[kMaxChampions]) {
    table.InsertChampion();
  }
  const Pairs recorded = TableOf(table);
  table.SaveChampions();
  if (Load(file.content, 1 << 16) != recorded) {
    Broken("a recorded name reads back differently");
  }
  return 0;
}
