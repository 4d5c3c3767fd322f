#pragma once
// Conversions between the system's three text forms: Shift_JIS (code page 932) in records, files
// and mails; UTF-16 in the manager's texts; UTF-8 for file names and everything Linux sees.
// A character that the target cannot hold becomes '?' (U+003F); invalid input bytes do too.

#include <string>
#include <string_view>

namespace kestrin::platform {

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
std::u16string Cp932ToUtf16(std::string_view cp932);
std::string Utf16ToCp932(std::u16string_view utf16);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);
// An EUC-JP text (a text file written by older Unix tools) in UTF-16.
std::u16string EucJpToUtf16(std::string_view eucJp);
// The UTF-16 code units of raw bytes in either byte order (a file's text after its byte order
// mark); an odd last byte is dropped.
std::u16string Utf16BytesToUtf16(std::string_view bytes, bool bigEndian);

// True when b is a Shift_JIS lead byte (0x81..0x9F, 0xE0..0xFC).
constexpr bool IsSjisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when b can be the second byte of a Shift_JIS pair (0x40..0x7E, 0x80..0xFC).
constexpr bool IsSjisTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

}  // namespace kestrin::platform
