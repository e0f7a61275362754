// The champions file's format as pure functions over bytes: the reading rules byte by byte, in
// pieces of any size, and the file the game writes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "champions/format.h"
#include "fixtures/champions_tables.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;
using namespace ::fifteen::testing;

// The reader handed the file in pieces of `piece` bytes.
Pairs ReadInPieces(std::string_view bytes, std::size_t piece) {
  ChampionsReader reader;
  // Stops when the bytes run out or when Feed wants no more, whichever comes first. substr cuts
  // the last piece short, so `piece` need not divide the size, and an empty file feeds nothing at
  // all.
  for (std::size_t at = 0; at < bytes.size() && reader.Feed(bytes.substr(at, piece)); at += piece) {
  }
  // Tells the reader that no more bytes will follow, so that a last line without a line end, such
  // as "03:10", still counts. It has to come before the entries are taken.
  reader.Finish();
  return PairsOf(reader.Entries());
}

TEST(ChampionsReader, ReadsEveryKindOfFileByTheReadingRules) {
  const std::string ten = FileOf(Ranked(10));
  struct Case {
    const char* name;
    std::string bytes;
    Pairs table;
  };
  // Lines pair up as name, then time, and a name left over gets an empty time. Three empty lines
  // therefore make two pairs: lines one and two, then line three alone. Byte 26 ends the file
  // wherever it stands, keeping the text before it. Some literals are split after \x1a because a
  // following A or B would be read as another hex digit, and the text with a NUL is built with its
  // length so that it is not cut there.
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "Ann\r\n01:57\r\nBob\r\n03:10\r\n", {{"Ann", "01:57"}, {"Bob", "03:10"}}},
      {"no line end at the end",
       "Ann\r\n01:57\r\nBob\r\n03:10",
       {{"Ann", "01:57"}, {"Bob", "03:10"}}},
      {"lone LF is text", "A\nn\r\n01:57\n\r\n", {{"A\nn", "01:57\n"}}},
      {"CR without LF", "Ann\r01:57\rBob\r03:10\r", {{"Ann", "01:57"}, {"Bob", "03:10"}}},
      {"only one LF skipped after CR", "Ann\r\n\n01:57\r\n", {{"Ann", "\n01:57"}}},
      {"CR CR LF", "Ann\r\r\nBob\r\n03:10", {{"Ann", ""}, {"Bob", "03:10"}}},
      {"byte 26 between pairs",
       "Ann\r\n01:57\r\n\x1a"
       "Bob\r\n03:10\r\n",
       {{"Ann", "01:57"}}},
      {"byte 26 inside a time", "Ann\r\n01\x1a:57\r\nBob\r\n", {{"Ann", "01"}}},
      {"byte 26 inside a name", "An\x1an\r\n01:57\r\n", {{"An", ""}}},
      {"byte 26 first",
       "\x1a"
       "Ann\r\n01:57\r\n",
       {}},
      {"a name without a time", "Ann\r\n01:57\r\nBob\r\n", {{"Ann", "01:57"}, {"Bob", ""}}},
      {"a name without a line end", "Ann\r\n01:57\r\nBob", {{"Ann", "01:57"}, {"Bob", ""}}},
      {"empty lines", "\r\n\r\n\r\n", {{"", ""}, {"", ""}}},
      {"one empty line after a pair is a pair",
       "Ann\r\n01:57\r\n\r\n",
       {{"Ann", "01:57"}, {"", ""}}},
      {"a lone CR", "\r", {{"", ""}}},
      {"ten pairs", ten, Ranked(10)},
      {"eleven pairs", ten + "N11\r\n00:11\r\n", Ranked(10)},
      {"an empty line after ten pairs", ten + "\r\n", Ranked(10)},
      {"thirty pairs", FileOf(Ranked(30)), Ranked(10)},
      {"upper bytes and 0x98",
       "\x98\xC0\xFF\xA8\xB9\r\n\x80\x88\r\n",
       {{"\x98\xC0\xFF\xA8\xB9", "\x80\x88"}}},
      {"NUL and other control bytes",
       std::string("A\0\t\x1b", 4) + "\r\n01:00\r\n",
       {{std::string("A\0\t\x1b", 4), "01:00"}}},
      {"unsorted and unchecked",
       "Bob\r\n09:00\r\nAnn\r\nsoon\r\n",
       {{"Bob", "09:00"}, {"Ann", "soon"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PairsOf(ParseChampions(c.bytes)), c.table);
    // Byte by byte, every line end and byte 26 falls on a boundary between pieces.
    EXPECT_EQ(ReadInPieces(c.bytes, 1), c.table) << "read byte by byte";
  }
}

TEST(ChampionsReader, KeepsTheStartOfALongLineAndFindsTheLinesAfterIt) {
  const std::size_t keep = kMaxChampionLineBytes;
  // Around the bound, and a line three times as long; handed in as the store reads (64 KiB) and
  // in odd pieces that put the bound inside a piece.
  for (const std::size_t length : {keep - 1, keep, keep + 1, 3 * keep}) {
    // If the bound is 1 MiB, pieces of 65536 bytes end exactly on it after sixteen, while ten
    // pieces of 99991 make 999910 and the eleventh crosses it.
    for (const std::size_t piece : {std::size_t{65536}, std::size_t{99991}}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      std::string line(length, 'x');
      // Marks each seventh byte with a changing letter (a, h, o and so on). In a line of x alone,
      // a piece that was lost, repeated or moved could go unnoticed.
      for (std::size_t i = 0; i < length; i += 7) {
        line[i] = static_cast<char>('a' + i % 26);
      }
      // The long line stands once as a name ended by CR LF and once as a time ended by byte 26, so
      // both endings are looked for beyond the bound.
      const std::string bytes = line + "\r\n01:57\r\nBob\r\n" + line +
                                "\x1a"
                                "tail";
      // For keep - 1 and keep bytes this is the whole line; for keep + 1 the last byte is dropped.
      // The rest of a long line must vanish: if it counted as a line of its own, "01:57" would no
      // longer be the time of the first name.
      const std::string kept = line.substr(0, keep);
      EXPECT_EQ(ReadInPieces(bytes, piece), (Pairs{{kept, "01:57"}, {"Bob", kept}}));
    }
  }
}

// Each file is fed in one piece and Finish is not called, so the answer comes from the bytes
// alone. The tenth complete pair or byte 26 ends the file; nine pairs leave room for another.
TEST(ChampionsReader, WantsNoMoreBytesOnceTheFileHasEnded) {
  struct Case {
    const char* name;
    std::string bytes;
    bool wantsMore;
  };
  const Case cases[] = {
      {"ten pairs", FileOf(Ranked(10)), false},
      {"nine pairs", FileOf(Ranked(9)), true},
      {"byte 26", "Ann\r\n01:57\r\n\x1a", false},
      {"a name without its time", "Ann\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChampionsReader reader;
    EXPECT_EQ(reader.Feed(c.bytes), c.wantsMore);
    EXPECT_EQ(reader.Ended(), !c.wantsMore);
  }
}

TEST(FormatChampions, WritesEveryLineWithCrLfAndNothingForNoEntries) {
  EXPECT_EQ(FormatChampions({}), "");
  // An empty name still gets its line. Without it the times and names after it would swap places
  // when the file is read back in pairs.
  EXPECT_EQ(FormatChampions({{"\xC2\xE0\xF1\xFF", "01:57"}, {"", "03:10"}}),
            "\xC2\xE0\xF1\xFF\r\n01:57\r\n\r\n03:10\r\n");
}

}  // namespace
}  // namespace fifteen
