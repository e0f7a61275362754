// windows-1251, the code page of the champions file, to and from the UTF-8 the windows show.
#include <gtest/gtest.h>

#include <string>

#include "champions/cp1251.h"

namespace fifteen {
namespace {

// The round trip alone would miss two table entries swapped with each other, since they would
// still return to their own bytes. The fixed pairs below pin the actual characters in both
// directions.
TEST(Cp1251, EveryByteDecodesAndEncodesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(EncodeCp1251(DecodeCp1251(all)), all);

  struct Case {
    const char* bytes;
    const char* utf8;
  };
  // Byte 0x98 is paired with U+0098, so it too has a character to return from.
  const Case cases[] = {
      {"\xC0\xDF\xE0\xFF", "АЯая"},
      {"\xA8\xB8", "Ёё"},
      {"\xB9", "№"},
      {"\x88", "€"},
      {"\x98", "\xC2\x98"},
      {"\x96\x97", "–—"},
      {"\xA0", "\xC2\xA0"},
      {"\xA5\xB4", "Ґґ"},
      {"\x80\x90", "Ђђ"},
      {"\xAB\xBB", "«»"},
      {"\x1a\r\n", "\x1a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(DecodeCp1251(c.bytes), c.utf8);
    EXPECT_EQ(EncodeCp1251(c.utf8), c.bytes);
  }
}

TEST(Cp1251, EveryCharacterOutsideTheCodePageBecomesAQuestionMark) {
  // Every Unicode scalar value in one string; exactly 256 of them are in the code page.
  std::string utf8;
  // Kept parallel to the encoded bytes: chars[i] is the character behind bytes[i].
  std::vector<char32_t> chars;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values, and their three-byte forms are malformed UTF-8 that gives
    // three question marks, which would break the one byte per character match.
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    chars.push_back(c);
    // UTF-8 is built by hand here, independently of the code under test. U+0410 takes the two-byte
    // branch: 0xC0 | 0x10 is 0xD0 and 0x80 | 0x10 is 0x90.
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  const std::string bytes = EncodeCp1251(utf8);
  // Fatal on failure, because the loop below indexes both containers with the same i.
  ASSERT_EQ(bytes.size(), chars.size());
  std::size_t encoded = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // A '?' counts as encoded only when the source character is itself a question mark; elsewhere
    // it is the substitute.
    if (bytes[i] != '?' || chars[i] == U'?') {
      ++encoded;
      // What is encoded decodes back to the same character.
      std::string one(1, bytes[i]);
      EXPECT_EQ(EncodeCp1251(DecodeCp1251(one)), one);
      // Byte 26 must come from character 26 and from no other.
      EXPECT_EQ(static_cast<unsigned char>(bytes[i]) == 26, chars[i] == 26);
    }
  }
  EXPECT_EQ(encoded, 256u);
}

TEST(Cp1251, MalformedUtf8BecomesOneQuestionMarkPerByte) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  // In order: a byte that never occurs in UTF-8, a sequence cut short, an overlong form, a
  // surrogate, a value above U+10FFFF, and a stray continuation byte. The last row also shows
  // decoding resume at once, as the valid D0 90 after it still becomes 0xC0.
  const Case cases[] = {
      {"\xFF", "?"},
      {"a\xC3", "a?"},
      {"\xC0\xAF", "??"},
      {"\xED\xA0\x80", "???"},
      {"\xF4\x90\x80\x80", "????"},
      {"\x80\xD0\x90", "?\xC0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(EncodeCp1251(c.utf8), c.bytes);
  }
}

}  // namespace
}  // namespace fifteen
