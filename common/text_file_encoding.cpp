#include "common/text_file_encoding.h"

#include <cstdint>

namespace kestrin {
namespace {

bool Between(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

uint8_t At(std::string_view bytes, size_t i) {
  return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
}

// Whether the bytes are UTF-8 as RFC 3629 allows it; *longSequences counts the sequences of three
// or four bytes.
bool Utf8Strict(std::string_view bytes, size_t* longSequences) {
  *longSequences = 0;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = At(bytes, i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The range of the second byte, and the number of bytes, by the lead byte.
    uint8_t low = 0x80, high = 0xBF;
    size_t length = 0;
    if (Between(b, 0xC2, 0xDF)) {
      length = 2;
    } else if (Between(b, 0xE0, 0xEF)) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // no overlong form
      if (b == 0xED) high = 0x9F;  // no surrogate
    } else if (Between(b, 0xF0, 0xF4)) {
      length = 4;
      if (b == 0xF0) low = 0x90;   // no overlong form
      if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;  // a continuation byte, C0, C1, or F5..FF
    }
    if (i + length > bytes.size() || !Between(At(bytes, i + 1), low, high)) return false;
    for (size_t k = 2; k < length; ++k) {
      if (!Between(At(bytes, i + k), 0x80, 0xBF)) return false;
    }
    if (length > 2) ++*longSequences;
    i += length;
  }
  return true;
}

// Whether the bytes read as Shift_JIS: single bytes 00..7F and A1..DF (half-width katakana), pairs
// of a lead 81..9F or E0..FC and a trail 40..7E or 80..FC.
bool ShiftJisValid(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = At(bytes, i);
    if (b < 0x80 || Between(b, 0xA1, 0xDF)) {
      ++i;
    } else if (Between(b, 0x81, 0x9F) || Between(b, 0xE0, 0xFC)) {
      if (i + 1 >= bytes.size()) return false;
      const uint8_t trail = At(bytes, i + 1);
      if (!Between(trail, 0x40, 0x7E) && !Between(trail, 0x80, 0xFC)) return false;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// Whether the bytes read as EUC-JP: ASCII, pairs A1..FE A1..FE, 8E with a half-width katakana
// A1..DF, 8F with a pair A1..FE A1..FE.
bool EucJpValid(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = At(bytes, i);
    size_t length = 1;
    if (b < 0x80) {
      length = 1;
    } else if (Between(b, 0xA1, 0xFE)) {
      length = 2;
      if (i + 1 >= bytes.size() || !Between(At(bytes, i + 1), 0xA1, 0xFE)) return false;
    } else if (b == 0x8E) {
      length = 2;
      if (i + 1 >= bytes.size() || !Between(At(bytes, i + 1), 0xA1, 0xDF)) return false;
    } else if (b == 0x8F) {
      length = 3;
      if (i + 2 >= bytes.size() || !Between(At(bytes, i + 1), 0xA1, 0xFE) ||
          !Between(At(bytes, i + 2), 0xA1, 0xFE)) {
        return false;
      }
    } else {
      return false;
    }
    i += length;
  }
  return true;
}

// UTF-16 without a byte order mark: NUL bytes, all on one side of the 16-bit units. No text of
// the 8-bit encodings holds a NUL.
bool Utf16WithoutMark(std::string_view bytes, bool* bigEndian) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
  bool nulEven = false, nulOdd = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    (i % 2 == 0 ? nulEven : nulOdd) = true;
  }
  if (nulEven == nulOdd) return false;
  *bigEndian = nulEven;
  return true;
}

}  // namespace

TextFileEncodingChoice TextFileEncodingOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextFileEncoding::kUtf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TextFileEncoding::kUtf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TextFileEncoding::kUtf16Be, 2};
  if (bool bigEndian = false; Utf16WithoutMark(bytes, &bigEndian)) {
    return {bigEndian ? TextFileEncoding::kUtf16Be : TextFileEncoding::kUtf16Le, 0};
  }
  const bool shiftJis = ShiftJisValid(bytes);
  if (size_t longSequences = 0; Utf8Strict(bytes, &longSequences)) {
    // Plain ASCII is both, and taken as written.
    if (longSequences > 0 || !shiftJis) return {TextFileEncoding::kUtf8, 0};
    return {};
  }
  if (!shiftJis && EucJpValid(bytes)) return {TextFileEncoding::kEucJp, 0};
  return {};
}

}  // namespace kestrin
