// Reading and writing toppop.res as bytes, by the file's rules.
#include "champions/format.h"

#include <cstring>
#include <utility>

namespace fifteen {

namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = 26;  // Ctrl-Z: nothing after it belongs to the file
}  // namespace

bool ChampionsReader::Feed(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end && !ended_) {
    if (skipLf_) {
      skipLf_ = false;
      if (*p == kLf) {
        ++p;
        continue;
      }
    }
    if (at_ == At::NameStart) {
      // The one place where the end of the file is looked for.
      if (*p == kEndOfFile) {
        EndFile();
        break;
      }
      at_ = At::Name;
    }
    // The text up to the next CR or byte 26, whichever comes first.
    const std::size_t left = static_cast<std::size_t>(end - p);
    const auto* cr = static_cast<const char*>(std::memchr(p, kCr, left));
    const std::size_t before = cr ? static_cast<std::size_t>(cr - p) : left;
    const auto* stop = static_cast<const char*>(std::memchr(p, kEndOfFile, before));
    const std::size_t text = stop ? static_cast<std::size_t>(stop - p) : before;
    const std::size_t room = maxLineBytes_ - line_.size();
    line_.append(p, text < room ? text : room);
    p += text;
    if (stop) {
      EndFile();
      break;
    }
    if (cr) {
      ++p;
      skipLf_ = true;
      EndLine();
    }
  }
  return !ended_;
}

void ChampionsReader::Finish() {
  if (!ended_) {
    EndFile();
  }
}

void ChampionsReader::EndLine() {
  if (at_ == At::Name) {
    name_ = std::move(line_);
    line_.clear();
    at_ = At::Time;
    return;
  }
  entries_.push_back({std::move(name_), std::move(line_)});
  name_.clear();
  line_.clear();
  at_ = At::NameStart;
  if (entries_.size() == kMaxChampions) {
    ended_ = true;
  }
}

void ChampionsReader::EndFile() {
  // A name line that was begun makes a pair, with whatever of its time there is.
  if (at_ == At::Name) {
    entries_.push_back({std::move(line_), {}});
  } else if (at_ == At::Time) {
    entries_.push_back({std::move(name_), std::move(line_)});
  }
  name_.clear();
  line_.clear();
  at_ = At::NameStart;
  ended_ = true;
}

ChampionList ParseChampions(std::string_view bytes) {
  ChampionsReader reader;
  reader.Feed(bytes);
  reader.Finish();
  return reader.TakeEntries();
}

std::string FormatChampions(const ChampionList& entries) {
  std::size_t size = 0;
  for (const ChampionEntry& e : entries) {
    size += e.name.size() + e.time.size() + 4;
  }
  std::string bytes;
  bytes.reserve(size);
  for (const ChampionEntry& e : entries) {
    bytes += e.name;
    bytes += "\r\n";
    bytes += e.time;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace fifteen
