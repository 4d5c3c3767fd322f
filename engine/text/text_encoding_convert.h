#pragma once
// Conversion of agents' texts to Shift_JIS. Each converter stops at the first NUL (a zero unit
// for UTF-16) or the end of its input, never reads past the input and appends to a growing
// string, so a text whose line ends grow still fits. On an error the output holds what was
// converted so far.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// Line-end flags: the first one set decides how each line end (CR LF, a lone CR or a lone LF) is
// written. With none set, Utf16ToSjis and Utf8ToSjis write CR LF and EucToSjis copies CR and LF.
inline constexpr uint32_t kLineEndCrLf = 0x2000;
inline constexpr uint32_t kLineEndCr = 0x4000;
inline constexpr uint32_t kLineEndLf = 0x8000;

inline constexpr int kEucBadSecondByte = -456;
inline constexpr int kEucBadKanaByte = -457;    // a byte after 0x8E that is no half-width kana
inline constexpr int kEucThreeByteCode = -458;  // 0x8F: JIS X 0212, not convertible
inline constexpr int kEucCutCharacter = -464;   // the text ends inside a character
inline constexpr int kEucBadByte = -466;        // 0x80..0xFF that starts no EUC-JP character
inline constexpr int kNoSjisCode = -469;        // a character Shift_JIS cannot hold

// One character of UTF-8: its UTF-16 unit and the bytes it took. A lead byte of 0xE0 or above is
// read as three bytes, any other byte above 0x7F as two. length is 0 when the input ends (or
// holds a NUL) before the character does.
struct Utf8Char {
  uint16_t unit = 0;
  size_t length = 0;
};
Utf8Char Utf8DecodeChar(std::string_view bytes);

// The Shift_JIS code of a JIS X 0208 character given in EUC-JP (both bytes 0xA1..0xFE).
uint16_t EucCharToSjis(uint8_t first, uint8_t second);

// The Shift_JIS code of a UTF-16 unit from Cp932Table, or 0xFFFF.
uint16_t UnicodeToCp932(uint16_t unit);

// 0, or one of the kEuc... codes.
int EucToSjis(std::string_view text, std::string& out, uint32_t lineEnds);
// text holds UTF-16 units, little-endian unless bigEndian. 0 or kNoSjisCode.
int Utf16ToSjis(bool bigEndian, std::string_view text, std::string& out, uint32_t lineEnds);
// 0 or kNoSjisCode (also for sequences of four bytes or more, and for a cut sequence).
int Utf8ToSjis(std::string_view text, std::string& out, uint32_t lineEnds);

}  // namespace kestrin
