// The champions file's format as pure functions over bytes: reading a byte stream into name and
// time pairs by the file's rules, and writing pairs back as the game writes them. No I/O here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fifteen {

// The table has room for ten champions.
inline constexpr std::size_t kMaxChampions = 10;

// The most bytes kept of one line (a name or a time): far beyond any name a person types or
// pastes, yet a file of any size costs the table at most twenty such lines (20 MiB). The rest of
// a longer line is passed over.
inline constexpr std::size_t kMaxChampionLineBytes = std::size_t{1} << 20;

struct ChampionEntry {
  std::string name;  // windows-1251, as in the file
  std::string time;  // clock form, "MM:SS"
  bool operator==(const ChampionEntry&) const = default;
};

using ChampionList = std::vector<ChampionEntry>;

// Reads the file by the rules of toppop.res, from bytes handed in pieces of any size:
// - a line ends at CR, and an LF right after it is skipped; a lone LF is text;
// - byte 26 (anywhere) or the physical end ends the file, and the last line needs no line end;
// - the end is looked for only before a name line, so a name at the very end gets an empty time;
// - at most ten pairs are read; what follows them is not wanted;
// - a line keeps its first kMaxChampionLineBytes bytes.
// Pairs are taken as they stand: not checked, sorted or skipped when empty.
class ChampionsReader {
 public:
  // A smaller bound is for tests, which cut lines without making megabytes of them.
  explicit ChampionsReader(std::size_t maxLineBytes = kMaxChampionLineBytes)
      : maxLineBytes_(maxLineBytes) {}

  // Takes the next bytes of the file. False once the file has ended (byte 26 or the tenth pair):
  // later bytes would change nothing and need not be read.
  bool Feed(std::string_view bytes);
  // The physical end of the file: a line being read is finished.
  void Finish();

  bool Ended() const { return ended_; }
  // The pairs read so far; after Finish (or the end), all of them.
  const ChampionList& Entries() const { return entries_; }
  ChampionList TakeEntries() { return std::move(entries_); }

 private:
  enum class At { NameStart, Name, Time };
  void EndLine();
  void EndFile();

  std::size_t maxLineBytes_;
  ChampionList entries_;
  std::string name_;
  std::string line_;
  At at_ = At::NameStart;
  bool skipLf_ = false;  // the last byte was the CR of a line end
  bool ended_ = false;
};

// The pairs of a whole file.
ChampionList ParseChampions(std::string_view bytes);

// The file the game writes: name and time of each entry as lines, every line ending in CR LF;
// no entries, no bytes.
std::string FormatChampions(const ChampionList& entries);

}  // namespace fifteen
