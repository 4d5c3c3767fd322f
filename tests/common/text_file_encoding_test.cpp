// The encoding of a text file people write (the white list), as the engine and the manager both
// decide it: a byte order mark, else the bytes, Shift_JIS first where they read equally both ways.

#include "common/text_file_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(TextFileEncodingTest, MarksThenBytesDecide) {
  using enum TextFileEncoding;
  const struct {
    const char* name;
    std::string bytes;
    TextFileEncoding encoding;
    size_t markBytes;
  } cases[] = {
      {"nothing", "", kShiftJis, 0},
      {"plain ASCII", "1020000000031,3Sato\r\n", kShiftJis, 0},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "1",
       kUtf8, 3},
      {"UTF-16LE mark", std::string("\xFF\xFE\x31\x00", 4), kUtf16Le, 2},
      {"UTF-16BE mark", std::string("\xFE\xFF\x00\x31", 4), kUtf16Be, 2},
      {"UTF-16LE without a mark", std::string("\x31\x00\x32\x00", 4), kUtf16Le, 0},
      {"UTF-16BE without a mark", std::string("\x00\x31\x00\x32", 4), kUtf16Be, 0},
      {"NUL bytes on both sides", std::string("\x31\x00\x00\x32", 4), kShiftJis, 0},
      // 田中 in UTF-8: three-byte sequences, though the bytes would pair up as Shift_JIS too.
      {"UTF-8 Japanese", "3\xE7\x94\xB0\xE4\xB8\xAD", kUtf8, 0},
      {"UTF-8 of four bytes", "3\xF0\x9F\x98\x80", kUtf8, 0},
      // ﾕｷ and ﾀｶﾊｼ in Shift_JIS: the first is two-byte UTF-8 as well, the second is not UTF-8
      // (C0 is never a lead byte).
      {"Shift_JIS half-width katakana that is UTF-8 too", "3\xD5\xB7", kShiftJis, 0},
      {"Shift_JIS half-width katakana", "3\xC0\xB6\xCA\xBC", kShiftJis, 0},
      {"many half-width names", std::string(40, '\xB1') + "\r\n" + std::string(40, '\xB2'),
       kShiftJis, 0},
      // à in UTF-8: its second byte A0 is no Shift_JIS byte.
      {"two-byte UTF-8 that is no Shift_JIS", "3\xC3\xA0", kUtf8, 0},
      {"Shift_JIS kanji", "3\x8E\x52\x93\x63", kShiftJis, 0},
      // 経理部 in EUC-JP: FD is no Shift_JIS byte.
      {"EUC-JP that is no Shift_JIS", "3\xB7\xD0\xCD\xFD\xC9\xF4", kEucJp, 0},
      // 田中太郎 in EUC-JP reads as Shift_JIS half-width katakana and a kanji just as well.
      {"EUC-JP that is Shift_JIS too", "3\xC5\xC4\xC3\xE6\xC2\xC0\xCF\xBA", kShiftJis, 0},
      {"UTF-8 overlong form", "3\xE0\x80\xAF", kShiftJis, 0},
      {"UTF-8 surrogate", "3\xED\xA0\x80", kShiftJis, 0},
      {"past U+10FFFF", "3\xF4\x90\x80\x80", kShiftJis, 0},
      {"a five-byte lead", "3\xF8\x88\x80\x80\x80", kShiftJis, 0},
      {"C1 lead", "3\xC1\xBF", kShiftJis, 0},
      {"a sequence cut at the end", "3\xE7\x94", kShiftJis, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextFileEncodingChoice choice = TextFileEncodingOf(c.bytes);
    EXPECT_EQ(choice.encoding, c.encoding);
    EXPECT_EQ(choice.markBytes, c.markBytes);
  }
}

}  // namespace
}  // namespace kestrin
