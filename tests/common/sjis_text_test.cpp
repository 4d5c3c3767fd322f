#include "common/sjis_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

// "ア" is 0x83 0x41 and "ャ" is 0x83 0x61: their second bytes look like 'A' and 'a'.
constexpr char kPairTrailA[] = "\x83\x61";

TEST(SjisTextTest, UpperCaseFoldsOnlySingleBytes) {
  const struct {
    const char* name;
    std::string text;
    size_t limit;
    std::string want;
  } cases[] = {
      {"ascii", "abc-XYZ-z{", 40, "ABC-XYZ-Z{"},
      {"trail byte 0x61 untouched", std::string("a") + kPairTrailA + "b", 40,
       std::string("A") + kPairTrailA + "B"},
      {"lead byte before a non-trail byte is single",
       "\x83"
       "9a",
       40,
       "\x83"
       "9A"},
      {"half-width katakana stays",
       "\xB1"
       "a",
       40,
       "\xB1"
       "A"},
      {"stops at the limit", "abcdef", 3, "ABCdef"},
      {"lead byte as the last byte within the limit", std::string("ab") + kPairTrailA, 3,
       std::string("AB") + kPairTrailA},
      {"stops at a NUL after a lead byte", std::string("a\x83\0b", 4), 40,
       std::string("A\x83\0b", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    SjisUpperCase(text.data(), c.limit);
    EXPECT_EQ(text, c.want);
  }

  // Without a limit: the 40th byte is folded, the 41st is never touched.
  std::string forty(39, 'x');
  forty += "aa";
  SjisUpperCase(forty.data());
  EXPECT_EQ(forty, std::string(39, 'X') + "Aa");
  SjisUpperCase(nullptr);
}

TEST(SjisTextTest, LowerCaseFoldsOnlySingleBytes) {
  const struct {
    const char* name;
    std::string text;
    size_t limit;
    std::string want;
  } cases[] = {
      {"ascii", "ABC xyz 123", 100, "abc xyz 123"},
      {"trail byte 0x41 untouched",
       "\x83\x41"
       "B",
       100,
       "\x83\x41"
       "b"},
      {"a lead byte before a non-trail byte stands alone",
       "\x82\x0A"
       "A",
       100,
       "\x82\x0A"
       "a"},
      {"half-width katakana stays",
       "\xB1"
       "A",
       100,
       "\xB1"
       "a"},
      {"stops at the limit", "ABCD", 2, "abCD"},
      {"a lead byte as the last byte", "AB\x82", 3, "ab\x82"},
      {"stops at a NUL after a lead byte", std::string("\x82\0AB", 4), 4,
       std::string("\x82\0AB", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    SjisLowerCase(text.data(), c.limit);
    EXPECT_EQ(text, c.want);
  }
}

TEST(SjisTextTest, CompareNoCase) {
  const struct {
    const char* name;
    const char* a;
    const char* b;
    size_t n;
    int result;
  } cases[] = {
      {"equal without case", "Group1", "GROUP1", 40, 0},
      {"a greater", "group2", "GROUP1", 40, 1},
      {"b greater", "abc", "abd", 40, -1},
      {"prefix compares shorter first", "ab", "abc", 40, -1},
      {"only n bytes", "abcX", "ABCY", 3, 0},
      {"unsigned bytes", "\x83\x41", "A", 40, 1},
      {"pair trail bytes are not folded", "\x83\x61", "\x83\x41", 40, 1},
      {"n beyond 280 is 280", "same", "SAME", 100000, 0},
      {"null reads as empty", nullptr, "", 40, 0},
      {"null against text", nullptr, "a", 40, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SjisCompareNoCase(c.a, c.b, c.n), c.result);
    EXPECT_EQ(SjisCompareNoCase(c.b, c.a, c.n), -c.result);
  }

  // Texts of 300 bytes that differ only after byte 280 compare equal.
  const std::string longA = std::string(290, 'q') + "1";
  const std::string longB = std::string(290, 'Q') + "2";
  EXPECT_EQ(SjisCompareNoCase(longA.c_str(), longB.c_str(), 300), 0);
}

TEST(SjisTextTest, CompareNoCaseWide) {
  const struct {
    const char* name;
    const char16_t* a;
    const char16_t* b;
    size_t n;
    int result;
  } cases[] = {
      {"equal without case", u"Switch-a", u"SWITCH-A", 40, 0},
      {"b greater", u"abc", u"abd", 40, -1},
      {"only a..z fold", u"\u00E9", u"\u00C9", 40, 1},
      // Memory order: U+0101 is 01 01, U+0200 is 00 02, so the low byte decides first.
      {"low byte first", u"\u0101", u"\u0200", 40, 1},
      {"only n characters", u"abcX", u"ABCY", 3, 0},
      {"null reads as empty", nullptr, u"", 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareNoCaseW(c.a, c.b, c.n), c.result);
    EXPECT_EQ(CompareNoCaseW(c.b, c.a, c.n), -c.result);
  }
}

TEST(SjisTextTest, TruncateNeverSplitsAPair) {
  const std::string text = std::string("ab") + "\x83\x41" + "c" + "\x83\x42";  // ab ア c イ
  const struct {
    size_t max;
    size_t length;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {6, 5}, {7, 7}, {100, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(SjisTruncate(text, c.max), c.length);
  }
  EXPECT_EQ(SjisTruncate("ab\x83", 3), 3u);  // a lone lead byte at the end has nothing to split
  EXPECT_EQ(SjisTruncate("ab\x83", 2), 2u);
  EXPECT_EQ(SjisTruncate("\xB1\xB2\xB3", 2), 2u);  // half-width katakana are single bytes
  EXPECT_EQ(SjisTruncate("", 5), 0u);
}

}  // namespace
}  // namespace kestrin
