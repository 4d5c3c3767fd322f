#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace kestrin::platform {
namespace {

TEST(CodepageTest, ConvertsBetweenTheThreeForms) {
  const std::string sjis = "\x83\x65\x83\x58\x83\x67 ABC";  // "テスト ABC"
  const std::string utf8 = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 ABC";
  EXPECT_EQ(Cp932ToUtf8(sjis), utf8);
  EXPECT_EQ(Utf8ToCp932(utf8), sjis);
  EXPECT_EQ(Cp932ToUtf16(sjis), u"\u30C6\u30B9\u30C8 ABC");
  EXPECT_EQ(Utf16ToCp932(u"\u30C6\u30B9\u30C8 ABC"), sjis);
  EXPECT_EQ(Utf16ToUtf8(u"\u30C6\u30B9\u30C8 ABC"), utf8);
  EXPECT_EQ(Utf8ToUtf16(utf8), u"\u30C6\u30B9\u30C8 ABC");
}

TEST(CodepageTest, WhatCannotConvertBecomesOneQuestionMarkPerCharacter) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } toCp932[] = {
      {"euro sign",
       "a\xE2\x82\xAC"
       "b",
       "a?b"},
      {"emoji (four bytes)", "\xF0\x9F\x98\x80!", "?!"},
      {"broken sequence keeps the next character",
       "\xE3\x83"
       "A",
       "?A"},
  };
  for (const auto& c : toCp932) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp932(c.in), c.out);
  }
  EXPECT_EQ(Utf16ToCp932(u"x\U0001F600y"), "x?y");
  EXPECT_EQ(Cp932ToUtf8("A\x83"), "A?");  // a lead byte as the last byte
  EXPECT_EQ(Cp932ToUtf8("\xA0"
                        "B"),
            "?B");  // a byte with no meaning in code page 932
  EXPECT_EQ(Cp932ToUtf16("\x85\x40"
                         "C"),
            u"?C");  // an unassigned double-byte pair
  EXPECT_EQ(Cp932ToUtf8(""), "");
}

}  // namespace
}  // namespace kestrin::platform
