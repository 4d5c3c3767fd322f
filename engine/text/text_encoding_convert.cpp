#include "engine/text/text_encoding_convert.h"

#include <algorithm>

#include "engine/text/cp932_table.h"

namespace kestrin {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint16_t kNoCode = 0xFFFF;

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool In(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

// Writes one line end as the flags ask. With none set, CR LF when crLfByDefault, else nothing is
// decided here and the caller copies the bytes it saw.
bool AppendLineEnd(std::string& out, uint32_t lineEnds, bool crLfByDefault) {
  if (lineEnds & kLineEndCrLf) {
    out += "\r\n";
  } else if (lineEnds & kLineEndCr) {
    out += '\r';
  } else if (lineEnds & kLineEndLf) {
    out += '\n';
  } else if (crLfByDefault) {
    out += "\r\n";
  } else {
    return false;
  }
  return true;
}

// A UTF-16 unit above 0xFE: its double-byte code, else its half-width katakana byte.
bool AppendUnit(std::string& out, uint16_t unit) {
  const uint16_t code = UnicodeToCp932(unit);
  if (code != kNoCode) {
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    return true;
  }
  if (unit >= 0xFF61 && unit <= 0xFF9F) {
    out += static_cast<char>(unit - 0xFF61 + 0xA1);
    return true;
  }
  return false;
}

}  // namespace

Utf8Char Utf8DecodeChar(std::string_view bytes) {
  if (bytes.empty()) return {};
  const uint8_t lead = At(bytes, 0);
  if (lead < 0x80) return {lead, 1};
  const size_t length = lead >= 0xE0 ? 3 : 2;
  if (bytes.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    if (At(bytes, i) == 0) return {};
  }
  if (length == 3) {
    return {static_cast<uint16_t>(((lead & 0x0F) << 12) | ((At(bytes, 1) & 0x3F) << 6) |
                                  (At(bytes, 2) & 0x3F)),
            3};
  }
  return {static_cast<uint16_t>(((lead & 0x1F) << 6) | (At(bytes, 1) & 0x3F)), 2};
}

uint16_t EucCharToSjis(uint8_t first, uint8_t second) {
  const unsigned row = first - 0x80u;  // JIS X 0208 row byte, 0x21..0x7E
  const unsigned cell = second - 0x80u;
  unsigned lead = ((row - 0x21) >> 1) + 0x81;
  if (lead > 0x9F) lead += 0x40;
  unsigned trail = 0;
  if (row & 1) {
    trail = cell + 0x1F;
    if (trail >= 0x7F) ++trail;  // the trail bytes skip 0x7F
  } else {
    trail = cell + 0x7E;
  }
  return static_cast<uint16_t>(((lead & 0xFF) << 8) | (trail & 0xFF));
}

uint16_t UnicodeToCp932(uint16_t unit) {
  const auto it = std::lower_bound(Cp932Table.begin(), Cp932Table.end(), unit,
                                   [](const Cp932Pair& p, uint16_t u) { return p.unit < u; });
  return (it != Cp932Table.end() && it->unit == unit) ? it->sjis : kNoCode;
}

int EucToSjis(std::string_view text, std::string& out, uint32_t lineEnds) {
  out.clear();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = At(text, i);
    if (b == 0) break;
    const uint8_t next = i + 1 < n ? At(text, i + 1) : 0;
    if (In(b, 0xA1, 0xFE)) {
      if (next == 0) return kEucCutCharacter;
      if (!In(next, 0xA1, 0xFE)) return kEucBadSecondByte;
      const uint16_t code = EucCharToSjis(b, next);
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
      ++i;
    } else if (b == 0x8E) {
      if (next == 0) return kEucCutCharacter;
      if (!In(next, 0xA1, 0xDF)) return kEucBadKanaByte;
      out += static_cast<char>(next);
      ++i;
    } else if (b == 0x8F) {
      return kEucThreeByteCode;
    } else if (b == kCr || b == kLf) {
      const bool pair = b == kCr && next == kLf;
      if (AppendLineEnd(out, lineEnds, false)) {
        if (pair) ++i;
      } else {
        out += static_cast<char>(b);
      }
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      return kEucBadByte;
    }
  }
  return 0;
}

int Utf16ToSjis(bool bigEndian, std::string_view text, std::string& out, uint32_t lineEnds) {
  out.clear();
  const size_t units = text.size() / 2;
  auto unitAt = [&](size_t k) -> uint16_t {
    const uint8_t a = At(text, 2 * k);
    const uint8_t b = At(text, 2 * k + 1);
    return static_cast<uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (size_t k = 0; k < units; ++k) {
    const uint16_t u = unitAt(k);
    if (u == 0) break;
    if (u == kCr || u == kLf) {
      if (u == kCr && k + 1 < units && unitAt(k + 1) == kLf) ++k;
      AppendLineEnd(out, lineEnds, true);
    } else if (u > 0xFE) {
      if (!AppendUnit(out, u)) return kNoSjisCode;
    } else {
      out += static_cast<char>(u);
    }
  }
  return 0;
}

int Utf8ToSjis(std::string_view text, std::string& out, uint32_t lineEnds) {
  out.clear();
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = At(text, i);
    if (b == 0) break;
    if (b == kCr || b == kLf) {
      i += (b == kCr && i + 1 < n && At(text, i + 1) == kLf) ? 2 : 1;
      AppendLineEnd(out, lineEnds, true);
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Four-byte sequences (and longer) lie beyond UTF-16's basic plane: Shift_JIS has none.
    if (b >= 0xF0) return kNoSjisCode;
    const Utf8Char c = Utf8DecodeChar(text.substr(i));
    if (c.length == 0 || !AppendUnit(out, c.unit)) return kNoSjisCode;
    i += c.length;
  }
  return 0;
}

}  // namespace kestrin
