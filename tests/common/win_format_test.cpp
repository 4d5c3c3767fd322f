#include "common/win_format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace kestrin {
namespace {

enum class Colour : uint8_t { kRed = 3 };

struct Case {
  const char* name;
  std::u16string got;
  std::u16string want;
};

void Check(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(platform::Utf16ToUtf8(cases[i].got), platform::Utf16ToUtf8(cases[i].want));
  }
}

TEST(WinFormatTest, Integers) {
  const Case cases[] = {
      {"signed", FormatWindows(u"%d", -5), u"-5"},
      {"unsigned of a negative int", FormatWindows(u"%u", -1), u"4294967295"},
      {"signed of a large unsigned", FormatWindows(u"%d", 0xFFFFFFFFu), u"-1"},
      {"%i", FormatWindows(u"%i", 12), u"12"},
      {"file-name hex", FormatWindows(u"%08X", 0xC0A80001u), u"C0A80001"},
      {"zero padding", FormatWindows(u"%08X", 0x1234ABu), u"001234AB"},
      {"mac octets", FormatWindows(u"%02X-%02X", uint8_t{0x0C}, uint8_t{0xAB}), u"0C-AB"},
      {"lower hex", FormatWindows(u"%x", 255), u"ff"},
      {"alternate hex", FormatWindows(u"%#x %#X %#x", 255, 255, 0), u"0xff 0XFF 0"},
      {"alternate octal", FormatWindows(u"%o %#o", 8, 8), u"10 010"},
      {"I64d", FormatWindows(u"%I64d", int64_t{-9'000'000'000}), u"-9000000000"},
      {"I64u", FormatWindows(u"%I64u", UINT64_MAX), u"18446744073709551615"},
      {"I64X", FormatWindows(u"%I64X", uint64_t{0xDEADBEEFCAFE}), u"DEADBEEFCAFE"},
      {"ll", FormatWindows(u"%lld", int64_t{-1}), u"-1"},
      {"I64 of a 32-bit value", FormatWindows(u"%I64d", -7), u"-7"},
      {"64-bit argument keeps its bits", FormatWindows(u"%d", int64_t{5'000'000'000}),
       u"5000000000"},
      {"h cuts to 16 bits", FormatWindows(u"%hd %hu", 70000, 65535), u"4464 65535"},
      {"hh cuts to 8 bits", FormatWindows(u"%hhu", 300), u"44"},
      {"width and justification", FormatWindows(u"%5d|%-5d|%05d|%3d", 42, 42, 42, 12345),
       u"   42|42   |00042|12345"},
      {"negative zero-padded", FormatWindows(u"%05d", -42), u"-0042"},
      {"sign flags", FormatWindows(u"%+d % d %+u", 5, 5, 5u), u"+5  5 5"},
      {"precision", FormatWindows(u"%.3d|%.0d|%5.3d", 7, 0, -7), u"007|| -007"},
      {"precision disables zero flag", FormatWindows(u"%06.3d", 7), u"   007"},
      {"star width", FormatWindows(u"%*d|%-*d|%*d", 4, 7, 3, 7, -3, 7), u"   7|7  |7  "},
      {"star precision", FormatWindows(u"%.*d", 3, 7), u"007"},
      {"bool and enum", FormatWindows(u"%d %d", true, Colour::kRed), u"1 3"},
      {"char16_t as number", FormatWindows(u"%d", u'A'), u"65"},
      {"huge width is bounded",
       FormatWindows(u"%99999999d", 1).size() == kFormatMaxField ? u"bounded" : u"unbounded",
       u"bounded"},
  };
  Check(cases, std::size(cases));
}

TEST(WinFormatTest, TextsAndCharacters) {
  const std::string sjis = "\x83\x65\x83\x58\x83\x67";  // "テスト"
  const Case cases[] = {
      {"wide %s", FormatWindows(u"[%s]", u"wide"), u"[wide]"},
      {"wide %ls %ws", FormatWindows(u"%ls %ws", u"a", std::u16string(u"b")), u"a b"},
      {"narrow %hs", FormatWindows(u"%hs", "narrow"), u"narrow"},
      {"Shift_JIS %S", FormatWindows(u"%S!", sjis), u"\u30C6\u30B9\u30C8!"},
      {"narrow under %s is converted", FormatWindows(u"%s", std::string_view(sjis)),
       u"\u30C6\u30B9\u30C8"},
      {"precision cuts", FormatWindows(u"%.2s|%.4s", u"abcdef", u"ab"), u"ab|ab"},
      {"width pads", FormatWindows(u"%-6s|%6s|", u"ab", u"ab"), u"ab    |    ab|"},
      {"null texts",
       FormatWindows(u"%s %hs", static_cast<const char16_t*>(nullptr),
                     static_cast<const char*>(nullptr)),
       u"(null) (null)"},
      {"wide char", FormatWindows(u"%c%c", u'A', u'\u3042'), u"A\u3042"},
      {"narrow char", FormatWindows(u"%c", 'b'), u"b"},
      {"half-width katakana byte", FormatWindows(u"%c", static_cast<char>(0xB1)), u"\uFF71"},
      {"char of a text", FormatWindows(u"%c", u"xyz"), u"x"},
      {"integer under %s", FormatWindows(u"%s|%s|%s", 42, -3, UINT64_MAX),
       u"42|-3|18446744073709551615"},
      {"text under %d", FormatWindows(u"%d", u"text"), u"text"},
  };
  Check(cases, std::size(cases));
}

TEST(WinFormatTest, OddFormats) {
  const Case cases[] = {
      {"percent", FormatWindows(u"100%% sure"), u"100% sure"},
      {"trailing percent", FormatWindows(u"100%"), u"100%"},
      {"unknown conversion is copied", FormatWindows(u"%y %-5k", 1), u"%y %-5k"},
      {"%n is copied, never honoured", FormatWindows(u"a%nb", 1), u"a%nb"},
      {"cut conversion", FormatWindows(u"x%08"), u"x%08"},
      {"missing arguments format as nothing", FormatWindows(u"%d-%s-%d", 1), u"1--"},
      {"surplus arguments are ignored", FormatWindows(u"%d", 1, 2, 3), u"1"},
      {"no conversions", FormatWindows(u"plain"), u"plain"},
      {"empty", FormatWindows(u""), u""},
  };
  Check(cases, std::size(cases));
}

TEST(WinFormatTest, MessageInserts) {
  const Case cases[] = {
      {"inserts with and without conversions",
       FormatInserts(u"%1 then %2!08X! then %3!s!", u"a", 0xABu, "b"), u"a then 000000AB then b"},
      {"any order, repeated", FormatInserts(u"%2 %1 %2", u"x", u"y"), u"y x y"},
      {"two-digit insert", FormatInserts(u"%10|%1", 1, 2, 3, 4, 5, 6, 7, 8, 9, u"ten"), u"ten|1"},
      {"numbers default to decimal", FormatInserts(u"%1 %2!d!", 17, -3), u"17 -3"},
      {"escapes", FormatInserts(u"a%nb%tc%rd% e%.f%!g%%h"), u"a\r\nb\tc\rd e.f!g%h"},
      {"%0 ends the text", FormatInserts(u"shown%0hidden"), u"shown"},
      {"missing insert", FormatInserts(u"[%3]", u"a"), u"[]"},
      {"unclosed conversion", FormatInserts(u"%1!d", 5), u"5!d"},
      {"printf marks are plain text", FormatInserts(u"%d %s", 5), u"d s"},
  };
  Check(cases, std::size(cases));
}

}  // namespace
}  // namespace kestrin
