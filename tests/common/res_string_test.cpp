#include "common/res_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// These tests link the table tests/common/strings_test.tsv.

namespace kestrin {
namespace {

TEST(ResStringTest, TheTableIsSortedWhateverTheOrderOfItsLines) {
  for (const uint32_t id : {3u, 7u, 8u, 9u, 2111u, 2116u}) {
    SCOPED_TRACE(id);
    EXPECT_NE(ResStringText(id), kMissingResString);
  }
  for (size_t i = 1; i < kProgramStrings.size(); ++i) {
    EXPECT_LT(kProgramStrings[i - 1].id, kProgramStrings[i].id);
  }
}

TEST(ResStringTest, LoadGivesTheTextOrQuestionMarks) {
  char16_t buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(LoadResString(3, buffer, 64), buffer);
  EXPECT_EQ(std::u16string(buffer), u"first\tsecond\r\nthird \\ \"quoted\"");
  EXPECT_EQ(buffer[63], u'\0');  // the whole buffer is zeroed first

  EXPECT_EQ(std::u16string(LoadResString(4, buffer, 64)), u"???");
  EXPECT_EQ(std::u16string(LoadResString(0, buffer, 64)), u"???");
  EXPECT_EQ(std::u16string(LoadResString(3, buffer, 6)), u"first");
  EXPECT_EQ(std::u16string(LoadResString(4, buffer, 3)), u"??");
  EXPECT_EQ(std::u16string(LoadResString(4, buffer, 1)), u"");
  EXPECT_EQ(LoadResString(4, nullptr, 10), nullptr);

  // A cut never separates the two halves of a surrogate pair.
  EXPECT_EQ(std::u16string(LoadResString(8, buffer, 3)), u"a");
  EXPECT_EQ(std::u16string(LoadResString(8, buffer, 4)), u"a\U0001F600");
}

TEST(ResStringTest, FormatFillsTheTableText) {
  char16_t out[kResStringMaxChars];
  EXPECT_EQ(FormatResString(out, std::size(out), 2111, 7, -2, 5u), 32u);
  EXPECT_EQ(std::u16string(out),
            u"\u30D7\u30ED\u30B0\u30E9\u30E0\u521D\u671F\u51E6\u7406\u3067\u30A8\u30E9\u30FC"
            u"\u304C\u767A\u751F\u3057\u307E\u3057\u305F\u3002\uFF087, -2 - 5\uFF09");

  EXPECT_EQ(FormatResString(out, std::size(out), 4, 1, 2), 3u);
  EXPECT_EQ(std::u16string(out), u"???");
}

TEST(ResStringTest, FormatNeverWritesPastItsCapacity) {
  // A small buffer: the text is cut and terminated inside it.
  char16_t small[11];
  std::fill(std::begin(small), std::end(small), u'#');
  EXPECT_EQ(FormatResString(small, 10, 2116, u"E001"), 9u);
  EXPECT_EQ(small[9], u'\0');
  EXPECT_EQ(small[10], u'#');

  // A large buffer holds at most 1,023 characters and the terminator, however long the
  // arguments.
  std::vector<char16_t> large(4000, u'#');
  const std::u16string longArg(3000, u'x');
  EXPECT_EQ(FormatResString(large.data(), large.size(), 2116, longArg), kResStringMaxChars - 1);
  EXPECT_EQ(large[kResStringMaxChars - 1], u'\0');
  EXPECT_EQ(large[kResStringMaxChars], u'#');

  // The loaded text itself is cut to 1,023 characters.
  EXPECT_EQ(FormatResString(large.data(), large.size(), 9), kResStringMaxChars - 1);
  EXPECT_EQ(FormatResString(nullptr, 10, 9), 0u);
  EXPECT_EQ(FormatResString(large.data(), 0, 9), 0u);
}

TEST(ResStringTest, MessageInserts) {
  EXPECT_EQ(FormatResMessage(7, u"a", 0xABu, "b"), u"a then 000000AB then b\r\n100% done");
  EXPECT_EQ(FormatResMessage(4, u"a"), u"???");
  EXPECT_EQ(FormatResMessage(9).size(), kResMessageMaxChars - 1);
}

}  // namespace
}  // namespace kestrin
