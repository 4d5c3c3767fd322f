#include "engine/core/text_search.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(PatternSearchTest, AnchorsAndEscapesAsTheModeTableSays) {
  struct Case {
    const char* pattern;
    std::string text;
    int expected;  // offset of the match, -1 none
  };
  const Case cases[] = {
      {"^abc", "abcdef", 0},
      {"^bcd", "abcdef", -1},
      {"$def", "abcdef", 3},
      {"$cde", "abcdef", -1},
      {"#abc", "abcdef", -1},  // the first byte is outside the searched text
      {"#bcd", "abcdef", 1},
      {"#cdef", "abcdef", -1},  // nor is the last
      {"#a", "a", -1},          // too short to leave anything
      {"\\#ab", "x#abx", 1},    // the escaped anchor is an ordinary character
      {"\\^ab", "^ab", 0},
      {"\\ab", "x\\ab", 1},  // a backslash before anything else stays in the pattern
      {"cd", "abcdef", 2},
      {"ef", "abcdef", 4},
      {"abcdefg", "abcdef", -1},  // longer than the text
      {"", "abcdef", -1},
      {"^", "abcdef", -1},  // nothing left after the anchor
      {"abab", "aabababab", 1},
      {"\x82\xa0\x82\xa2", "x\x82\xa0\x82\xa2y", 1},  // bytes of 0x80 and above
      {"\xff", "ab\xff", 2},
      {"AB", "abAB", 2},  // no case folding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    const char* found = PatternSearch(c.pattern, c.text.data(), c.text.size());
    EXPECT_EQ(found == nullptr ? -1 : found - c.text.data(), c.expected);
  }
}

TEST(PatternSearchTest, HonoursTheLengthAndNullArguments) {
  const std::string text = "abcdef";
  EXPECT_EQ(PatternSearch("ef", text.data(), 5), nullptr);  // "ef" lies past the length
  EXPECT_EQ(PatternSearch("$de", text.data(), 5), text.data() + 3);
  EXPECT_EQ(PatternSearch("ab", text.data(), 0), nullptr);
  EXPECT_EQ(PatternSearch("ab", nullptr, 6), nullptr);
  EXPECT_EQ(PatternSearch(nullptr, text.data(), 6), nullptr);
  const std::string withNul("ab\0cd", 5);
  EXPECT_EQ(PatternSearch("cd", withNul.data(), withNul.size()), withNul.data() + 3);
}

}  // namespace
}  // namespace kestrin
