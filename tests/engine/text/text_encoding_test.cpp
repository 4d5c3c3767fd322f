#include <gtest/gtest.h>

#include <set>

#include "engine/text/agent_text.h"
#include "engine/text/cp932_table.h"
#include "engine/text/text_encoding_convert.h"
#include "engine/text/text_encoding_detect.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kAUtf8 = "\xE3\x81\x82";  // hiragana a
// Twelve kanji in EUC-JP whose bytes all lie in 0xA1..0xDF, and the same in Shift_JIS.
const std::string kTwelveKanjiEuc =
    "\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8\xB0\xA9\xB0\xAA\xB0\xAB\xB0"
    "\xAC";
const std::string kTwelveKanjiSjis =
    "\x88\x9F\x88\xA0\x88\xA1\x88\xA2\x88\xA3\x88\xA4\x88\xA5\x88\xA6\x88\xA7\x88\xA8\x88\xA9\x88"
    "\xAA";

TEST(TextEncodingDetectTest, DecidesAsTheRulesSay) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"ascii", "Cisco IOS Software, C2960 Version 15.0(2)SE", kTextAscii},
      {"ascii with tab and line ends", "a\tb\r\nc", kTextAscii},
      {"utf-8 with 60 japanese characters", "Switch " + Repeat(kAUtf8, 60), kTextUtf8},
      {"utf-8 with 2 japanese characters that also pass as shift_jis", "\xE3\x81\x82\xE3\x81\x84",
       kTextUtf8FewSequences},
      {"utf-8 with few sequences that fail as shift_jis", "\xC4\x80x", kTextUtf8},
      {"euc-jp with 12 kanji", kTwelveKanjiEuc, kTextEucJp},
      {"euc-jp with 3 kanji and no euc-only pair", kTwelveKanjiEuc.substr(0, 6), kTextSjis},
      {"euc-jp with one euc-only pair", "\xB0\xA1\xC0\xFE", kTextEucJp},
      {"shift_jis", kTwelveKanjiSjis, kTextSjis},
      {"shift_jis with a half-width kana", "\xB1\x88\x9F", kTextSjis},
      {"utf-16le with control units", "A\0B\0\r\0\n\0"s, kTextUtf16Le},
      {"utf-16be with control units", "\0A\0B\0\r\0\n"s, kTextUtf16Be},
      {"utf-16le by character votes", "A\0\x6E\x30"s, kTextUtf16Le},
      {"utf-16be by character votes", "\0A\x30\x6E"s, kTextUtf16Be},
      {"utf-16 without nul or high bytes looks like ascii", "\x42\x30\x6E\x30", kTextAscii},
      {"utf-8 byte order mark", "\xEF\xBB\xBFSwitch", kTextUtf8Bom},
      {"utf-16le byte order mark",
       "\xFF\xFE"
       "A\0"s,
       kTextUtf16LeBom},
      {"utf-16be byte order mark", "\xFE\xFF\0A"s, kTextUtf16BeBom},
      {"odd-length text with a nul", "abc\0d"s, -3},
      {"8-bit line end inside what could be utf-16", "xy\r\nz\0"s, -3},
      {"bytes of no encoding", "\x80\x80\x80\x80\x80\x80\x80", kTextNotText3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextEncodingDetect(c.bytes, 1), c.code);
  }
  EXPECT_EQ(DetectUtf8OrJis("abc\x01", 1), kTextNotText1);
  EXPECT_EQ(DetectUtf8OrJis("abc\0"s, 1), kTextNotText1);
  // Without the flag, valid UTF-8 is UTF-8 however few its sequences.
  EXPECT_EQ(TextEncodingDetect("\xE3\x81\x82\xE3\x81\x84", 0), kTextUtf8);
}

TEST(TextEncodingDetectTest, Utf16DetectionReadsOnlyTheFirst4096Bytes) {
  // A bad unit beyond the first 4,096 bytes does not count.
  using namespace std::string_literals;
  std::string text = Repeat("A\0"s, 2048) + "\x01\0"s;
  EXPECT_EQ(DetectUtf16(text.substr(0, 4096)), kTextUtf16Le);
  EXPECT_EQ(DetectUtf16(text), -3);
}

TEST(Cp932TableTest, HoldsTheJisRowsWithTheirDeviations) {
  EXPECT_EQ(Cp932Table.size(), 6976u);
  EXPECT_TRUE(
      std::is_sorted(Cp932Table.begin(), Cp932Table.end(),
                     [](const Cp932Pair& a, const Cp932Pair& b) { return a.unit < b.unit; }));
  size_t below256 = 0;
  for (const auto& p : Cp932Table) below256 += p.unit < 0x100;
  EXPECT_EQ(below256, 11u);

  const struct {
    uint16_t unit;
    uint16_t sjis;
  } deviations[] = {
      {0x2016, 0x8161}, {0x2212, 0x817C}, {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA},
      {0xFFE2, 0xEEF9}, {0x221A, 0x8795}, {0x2220, 0x8797}, {0x2229, 0x879B}, {0x222A, 0x879C},
      {0x222B, 0x8792}, {0x2235, 0x879A}, {0x2252, 0x8790}, {0x2261, 0x8791}, {0x22A5, 0x8796},
  };
  std::set<uint16_t> deviating;
  for (const auto& d : deviations) {
    SCOPED_TRACE(d.unit);
    EXPECT_EQ(UnicodeToCp932(d.unit), d.sjis);
    deviating.insert(d.unit);
  }
  for (uint16_t absent : {0x2225, 0xFF0D, 0xFFE0, 0xFFE1, 0x00E9, 0x20AC, 0xFF6F}) {
    EXPECT_EQ(UnicodeToCp932(absent), 0xFFFF) << absent;
  }
  // The shared symbols stand twice, both giving the row-13 code.
  EXPECT_EQ(std::count_if(Cp932Table.begin(), Cp932Table.end(),
                          [](const Cp932Pair& p) { return p.unit == 0x221A; }),
            2);

  // Every other pair is what the system's CP932 decoder gives for the code.
  for (const auto& p : Cp932Table) {
    if (deviating.count(p.unit)) continue;
    const std::string code{static_cast<char>(p.sjis >> 8), static_cast<char>(p.sjis & 0xFF)};
    ASSERT_EQ(platform::Cp932ToUtf16(code), std::u16string(1, char16_t(p.unit)))
        << std::hex << p.sjis;
  }
}

TEST(TextEncodingConvertTest, ConvertsTheEdgeCasesOfTheRules) {
  using namespace std::string_literals;
  std::string out;
  EXPECT_EQ(Utf16ToSjis(false, "A\0B\0\r\0\n\0"s, out, 0), 0);
  EXPECT_EQ(out, "AB\r\n");

  EXPECT_EQ(Utf16ToSjis(false, "\x6F\xFF"s, out, 0), 0);  // U+FF6F half-width small tsu
  EXPECT_EQ(out, "\xAF");
  EXPECT_EQ(Utf16ToSjis(false, "\xE9\x00"s, out, 0), 0);  // U+00E9 stays one byte
  EXPECT_EQ(out, "\xE9");
  EXPECT_EQ(Utf8ToSjis("caf\xC3\xA9", out, 0), kNoSjisCode);  // the same character in UTF-8
  EXPECT_EQ(out, "caf");

  EXPECT_EQ(Utf8ToSjis("\xE2\x88\x9A", out, 0), 0);  // square root
  EXPECT_EQ(out, "\x87\x95");
  EXPECT_EQ(Utf8ToSjis("\xC2\xA7", out, 0), 0);  // section sign: the table's units below 0x100
  EXPECT_EQ(out, "\x81\x98");

  EXPECT_EQ(EucToSjis(kTwelveKanjiEuc, out, 0), 0);
  EXPECT_EQ(out, kTwelveKanjiSjis);
  EXPECT_EQ(EucToSjis("\xAD\xA1", out, 0), 0);  // NEC row 13: circled one
  EXPECT_EQ(out, "\x87\x40");
  EXPECT_EQ(EucToSjis("A\x8E\xB1", out, 0), 0);  // half-width katakana a
  EXPECT_EQ(out, "A\xB1");

  EXPECT_EQ(Utf16ToSjis(true, "\x30\x42\x00\x21"s, out, 0), 0);  // big-endian "あ!"
  EXPECT_EQ(out, "\x82\xA0!");
  EXPECT_EQ(Utf8ToSjis("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", out, 0), 0);
  EXPECT_EQ(out, "\x83\x65\x83\x58\x83\x67");
}

TEST(TextEncodingConvertTest, StopsAtTheFirstNulAndNeverReadsPastTheEnd) {
  using namespace std::string_literals;
  std::string out;
  EXPECT_EQ(Utf8ToSjis("ab\0cd"s, out, 0), 0);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(Utf16ToSjis(false, "a\0\0\0b\0"s, out, 0), 0);
  EXPECT_EQ(out, "a");
  EXPECT_EQ(Utf16ToSjis(false, "a\0b"s, out, 0), 0);  // a lone last byte is no unit
  EXPECT_EQ(out, "a");

  const struct {
    const char* name;
    std::string text;
  } cut[] = {
      {"three-byte sequence cut at the end", "x\xE3\x81"},
      {"two-byte sequence cut at the end", "x\xC3"},
      {"nul inside a sequence", "x\xE3\0\x82"s},
      {"four-byte sequence", "x\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cut) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToSjis(c.text, out, 0), kNoSjisCode);
    EXPECT_EQ(out, "x");
  }
  EXPECT_EQ(Utf8DecodeChar("\xE3\x81").length, 0u);
  EXPECT_EQ(Utf8DecodeChar("").length, 0u);
}

TEST(TextEncodingConvertTest, EucErrorsLeaveWhatWasConverted) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    int code;
  } cases[] = {
      {"bad second byte", "a\xB0\x41", kEucBadSecondByte},
      {"bad byte after 0x8E", "a\x8E\xE0", kEucBadKanaByte},
      {"three-byte code", "a\x8F\xB0\xA1", kEucThreeByteCode},
      {"text ends inside a character", "a\xB0", kEucCutCharacter},
      {"nul inside a character", "a\x8E\0"s, kEucCutCharacter},
      {"byte that starts no character", "a\x80", kEucBadByte},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(EucToSjis(c.text, out, 0), c.code);
    EXPECT_EQ(out, "a");
  }
}

TEST(TextEncodingConvertTest, LineEndFlagsRewriteEveryLineEnd) {
  using namespace std::string_literals;
  const std::string text = "a\r\nb\rc\nd";
  const std::string utf16 = "a\0\r\0\n\0b\0\r\0c\0\n\0d\0"s;
  const struct {
    uint32_t flags;
    std::string unicode;  // Utf8ToSjis and Utf16ToSjis
    std::string euc;      // EucToSjis
  } cases[] = {
      {0, "a\r\nb\r\nc\r\nd", "a\r\nb\rc\nd"},
      {kLineEndCrLf, "a\r\nb\r\nc\r\nd", "a\r\nb\r\nc\r\nd"},
      {kLineEndCr, "a\rb\rc\rd", "a\rb\rc\rd"},
      {kLineEndLf, "a\nb\nc\nd", "a\nb\nc\nd"},
      {kLineEndCr | kLineEndLf, "a\rb\rc\rd", "a\rb\rc\rd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    std::string out;
    EXPECT_EQ(Utf8ToSjis(text, out, c.flags), 0);
    EXPECT_EQ(out, c.unicode);
    EXPECT_EQ(Utf16ToSjis(false, utf16, out, c.flags), 0);
    EXPECT_EQ(out, c.unicode);
    EXPECT_EQ(EucToSjis(text, out, c.flags), 0);
    EXPECT_EQ(out, c.euc);
  }
  // A text of line ends only doubles in size: the output grows with it.
  std::string out;
  EXPECT_EQ(Utf8ToSjis(std::string(1023, '\n'), out, 0), 0);
  EXPECT_EQ(out.size(), 2046u);
}

// An agent's text: plain bytes (0x80 counts as plain) are kept; Japanese in UTF-8 or EUC-JP
// becomes Shift_JIS; a text whose conversion fails is kept as it came.
TEST(AgentTextTest, ConvertsOnlyWhatIsNotPlainAndKeepsWhatCannotBeConverted) {
  using namespace std::string_literals;
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Linux lab 6.1.0 #1 SMP x86_64", "Linux lab 6.1.0 #1 SMP x86_64"},
      {"price \x80 list"s, "price \x80 list"s},
      {"", ""},
      {"Router " + kTwelveKanjiEuc, "Router " + kTwelveKanjiSjis},
      {"Hub " + Repeat(kAUtf8, 60), "Hub " + Repeat("\x82\xA0", 60)},
      {"Hub \xF0\x9F\x98\x80\xF0\x9F\x98\x80 lab"s, "Hub \xF0\x9F\x98\x80\xF0\x9F\x98\x80 lab"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(AgentTextToSjis(c.in), c.out);
  }
}

}  // namespace
}  // namespace kestrin
