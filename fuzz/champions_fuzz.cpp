// Feeds any bytes to the champions file's reader as the content of toppop.res, and checks what
// must always hold:
// - the reader agrees with a plain whole-buffer reading of the same rules, however the bytes are
//   handed to it, and with the line bound at its real size or at a small one that cuts often;
// - it never holds more than ten pairs of lines of at most the bound (the memory bound);
// - what the game writes of a table reads back as the same table, also after a champion whose
//   name and time are made of the same bytes was cleaned by the table and inserted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "champions/champions.h"
#include "champions/format.h"

namespace fifteen {
namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "champions fuzz: %s\n", what);
  std::abort();
}

// The reading rules applied to the whole buffer at once.
ChampionList ReadByTheRules(std::string_view bytes, std::size_t bound) {
  const std::size_t stop = bytes.find('\x1a');
  if (stop != std::string_view::npos) {
    bytes = bytes.substr(0, stop);
  }
  std::size_t pos = 0;
  const auto line = [&]() {
    const std::size_t cr = bytes.find('\r', pos);
    const std::size_t end = cr == std::string_view::npos ? bytes.size() : cr;
    std::string text(bytes.substr(pos, end - pos).substr(0, bound));
    pos = end;
    if (cr != std::string_view::npos) {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') {
        ++pos;
      }
    }
    return text;
  };
  ChampionList pairs;
  while (pairs.size() < kMaxChampions && pos < bytes.size()) {
    std::string name = line();
    std::string time = line();
    pairs.push_back({std::move(name), std::move(time)});
  }
  return pairs;
}

// The reader, handed the bytes in pieces of `chunk`; it may stop wanting them early.
ChampionList ReadInPieces(std::string_view bytes, std::size_t chunk, std::size_t bound) {
  ChampionsReader reader(bound);
  bool wanted = true;
  for (std::size_t at = 0; at < bytes.size() && wanted; at += chunk) {
    wanted = reader.Feed(bytes.substr(at, chunk));
  }
  reader.Finish();
  ChampionList entries = reader.TakeEntries();
  if (entries.size() > kMaxChampions) {
    Broken("more than ten champions");
  }
  for (const ChampionEntry& e : entries) {
    for (const std::string* s : {&e.name, &e.time}) {
      if (s->size() > bound || s->capacity() > 2 * bound + 64) {
        Broken("a kept line is over the bound");
      }
    }
  }
  return entries;
}

}  // namespace
}  // namespace fifteen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fifteen;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const ChampionList expected = ReadByTheRules(bytes, kMaxChampionLineBytes);
  if (ParseChampions(bytes) != expected) {
    Broken("the reader differs from the reading rules");
  }
  // Odd, small pieces put every line end and every byte 26 on a piece boundary somewhere; a
  // large input gets larger pieces, so that fuzzing keeps its pace.
  const std::size_t chunk = (size <= 16384 ? 1 : 4093) + size % 7;
  if (ReadInPieces(bytes, chunk, kMaxChampionLineBytes) != expected) {
    Broken("the table depends on how the file is handed in");
  }
  // A bound of a few bytes cuts lines all the time, across pieces too.
  const std::size_t bound = size % 13;
  if (ReadInPieces(bytes, chunk, bound) != ReadByTheRules(bytes, bound)) {
    Broken("a cut line differs from the reading rules");
  }

  // What is written reads back as the same table.
  if (ParseChampions(FormatChampions(expected)) != expected) {
    Broken("a written table reads back differently");
  }

  // A champion made of the same bytes, cleaned by the table as a typed name and a pending time.
  Champions cleaner("/nonexistent-fifteen-fuzz/toppop.res");
  cleaner.PendingResult().assign(bytes.substr(0, 8));
  cleaner.SetNewChampionName(bytes.substr(size / 2));
  cleaner.InsertChampion();
  if (cleaner.ChampionCount() != 1) {
    Broken("a result did not enter an empty table");
  }
  ChampionList recorded = expected;
  InsertByRank(recorded, {cleaner.ChampionNames()[1], cleaner.ChampionTimes()[1]});
  if (ParseChampions(FormatChampions(recorded)) != recorded) {
    Broken("a recorded name reads back differently");
  }
  return 0;
}
