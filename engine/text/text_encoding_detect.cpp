#include "engine/text/text_encoding_detect.h"

#include <algorithm>
#include <cstdint>

namespace kestrin {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr size_t kUtf16DetectLimit = 4096;
// A UTF-8 text with fewer sequences than this may also be Shift_JIS or EUC-JP.
constexpr int kFewSequences = 50;
// The UTF-8 pass stops once it has seen this many sequences.
constexpr int kEnoughSequences = 101;

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool In(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
bool AllowedControl(uint8_t b) { return b == 0x09 || b == kLf || b == kCr || b == 0x1A; }
bool SjisLead(uint8_t b) { return In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC); }
bool SjisTrail(uint8_t b) { return In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC); }

enum class Utf8Verdict { kAscii, kUtf8, kNotUtf8, kControl };

// Pass 1: is the text UTF-8? sequences counts the complete multi-byte sequences seen.
Utf8Verdict Utf8Pass(std::string_view s, int& sequences) {
  sequences = 0;
  size_t need = 0;  // continuation bytes still expected
  bool high = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t b = At(s, i);
    if (b < 0x20 && !AllowedControl(b)) return Utf8Verdict::kControl;
    if (need > 0) {
      if ((b & 0xC0) != 0x80) return Utf8Verdict::kNotUtf8;
      if (--need == 0 && ++sequences >= kEnoughSequences) return Utf8Verdict::kUtf8;
      continue;
    }
    if (b < 0x80) continue;
    high = true;
    if (In(b, 0xC0, 0xDF)) {
      need = 1;
    } else if (In(b, 0xE0, 0xEF)) {
      need = 2;
    } else if (In(b, 0xF0, 0xF7)) {
      need = 3;
    } else if (In(b, 0xF8, 0xFB)) {
      need = 4;
    } else if (In(b, 0xFC, 0xFD)) {
      need = 5;
    } else {
      return Utf8Verdict::kNotUtf8;  // a stray continuation byte, 0xFE or 0xFF
    }
  }
  if (need > 0) return Utf8Verdict::kNotUtf8;  // the text ends inside a sequence
  return high ? Utf8Verdict::kUtf8 : Utf8Verdict::kAscii;
}

struct JisPass {
  int early = 0;  // -2 or -3 when a control byte ended the pass
  bool invalid = false;
  bool controlSeen = false;
  bool eucPossible = true;
  bool eucOnlyPair = false;
  int commonPairs = 0;
};

// Pass 2: Shift_JIS or EUC-JP, EUC-JP still possible at the start.
JisPass SjisEucPass(std::string_view s) {
  JisPass p;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = At(s, i);
    if (b < 0x20 && !AllowedControl(b)) {
      p.early = p.controlSeen ? -3 : -2;
      return p;
    }
    if (AllowedControl(b)) {
      if (!p.controlSeen && i > 0 && (At(s, i - 1) == 0 || (i + 1 < n && At(s, i + 1) == 0))) {
        p.early = -2;
        return p;
      }
      p.controlSeen = true;
      ++i;
      continue;
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (p.eucPossible) {
      if (b == 0x8E && i + 1 < n && In(At(s, i + 1), 0xA1, 0xDF)) {
        i += 2;  // EUC half-width kana
        continue;
      }
      if (In(b, 0xA1, 0xFE) && i + 1 < n && In(At(s, i + 1), 0xA1, 0xFE)) {
        const uint8_t c = At(s, i + 1);
        if (b < 0xE0 && c < 0xE0) {
          ++p.commonPairs;
        } else if (b < 0xE0 || c == 0xFD || c == 0xFE) {
          p.eucOnlyPair = true;
        }
        i += 2;
        continue;
      }
      p.eucPossible = false;
    }
    if (SjisLead(b) && i + 1 < n && SjisTrail(At(s, i + 1))) {
      i += 2;
      continue;
    }
    if (In(b, 0xA1, 0xDF)) {
      ++i;  // half-width kana
      continue;
    }
    if (i + 1 < n) p.invalid = true;  // a bad last byte is forgiven
    break;
  }
  return p;
}

int JisDecision(const JisPass& p) {
  if (p.early) return p.early;
  const int notText = p.controlSeen ? -3 : -1;
  if (p.invalid) return notText;
  if (p.eucPossible) return (p.eucOnlyPair || p.commonPairs >= 10) ? kTextEucJp : kTextSjis;
  return p.eucOnlyPair ? notText : kTextSjis;
}

bool IsJapanesePunctuationOrKana(uint16_t u) {
  switch (u) {
    case 0x3001:  // ideographic comma
    case 0x3002:  // ideographic full stop
    case 0x3066:  // hiragana te
    case 0x306B:  // ni
    case 0x306E:  // no
    case 0x306F:  // ha
    case 0x3092:  // wo
      return true;
    default:
      return false;
  }
}

}  // namespace

int DetectUtf8OrJis(std::string_view bytes, int flag) {
  int sequences = 0;
  switch (Utf8Pass(bytes, sequences)) {
    case Utf8Verdict::kControl:
      return kTextNotText1;
    case Utf8Verdict::kAscii:
      return kTextAscii;
    case Utf8Verdict::kUtf8: {
      if (flag != 1 || sequences >= kFewSequences) return kTextUtf8;
      const JisPass p = SjisEucPass(bytes);
      return (p.early || p.invalid) ? kTextUtf8 : kTextUtf8FewSequences;
    }
    case Utf8Verdict::kNotUtf8:
      break;
  }
  return JisDecision(SjisEucPass(bytes));
}

int DetectUtf16(std::string_view bytes) {
  int bad = 0, lineEnds8 = 0, leControl = 0, beControl = 0, leChar = 0, beChar = 0;
  const size_t n = bytes.size();
  for (size_t p = 0; p + 1 < n; p += 2) {
    const uint8_t b0 = At(bytes, p);
    const uint8_t b1 = At(bytes, p + 1);
    const uint16_t u = static_cast<uint16_t>(b0 | (b1 << 8));
    if (u == 0x0000 || u == 0xFFFF) return -3;
    if (u == 0x0A0D) {
      ++lineEnds8;  // the bytes CR LF
      continue;
    }
    if ((b0 == 0) != (b1 == 0)) {
      if (b0 == 0x30 || b1 == 0x30) continue;
      if (b0 > 0x20) {
        ++leChar;
      } else if (b1 > 0x20) {
        ++beChar;
      } else if (u == 0x0009 || u == 0x000A || u == 0x000D || u == 0x001A || u == 0x0020) {
        ++leControl;
      } else if (u == 0x0900 || u == 0x0A00 || u == 0x0D00 || u == 0x1A00 || u == 0x2000) {
        ++beControl;
      } else {
        ++bad;
      }
      continue;
    }
    if (b0 == 0xFF || b1 == 0xFF) {
      // Fullwidth and half-width forms U+FF01..U+FF5E, U+FF61..U+FF9F.
      if (In(b0, 0x01, 0x5E) || In(b0, 0x61, 0x9F)) {
        ++leChar;
      } else if (In(b1, 0x01, 0x5E) || In(b1, 0x61, 0x9F)) {
        ++beChar;
      }
      continue;
    }
    if (IsJapanesePunctuationOrKana(u)) {
      ++leChar;
      continue;
    }
    if (IsJapanesePunctuationOrKana(static_cast<uint16_t>((u >> 8) | (u << 8)))) {
      ++beChar;
      continue;
    }
    if (p < 4) continue;  // the line-end tests start at the third unit
    const uint8_t prev = At(bytes, p - 1);
    const uint8_t prev2 = At(bytes, p - 2);
    const bool nextIsLf = p + 2 < n && At(bytes, p + 2) == kLf;
    if ((prev == kCr && b0 == kLf) || (b0 == kCr && b1 == kLf) || (b1 == kCr && nextIsLf)) {
      ++lineEnds8;
    } else if ((prev == kLf && prev2 >= 0x20) || (b0 == kLf && prev >= 0x20) ||
               (b1 == kLf && b0 >= 0x20)) {
      ++lineEnds8;
    }
  }
  if (bad) return -3;
  if (lineEnds8) return -2;
  if (leControl) return kTextUtf16Le;
  if (beControl) return kTextUtf16Be;
  return leChar > beChar ? kTextUtf16Le : kTextUtf16Be;
}

int DetectSjisOrEuc(std::string_view bytes) {
  int eucHits = 0, kanaHits = 0;
  bool sjisPair = false;
  const size_t n = bytes.size();
  // The pass ended early on a cut character: only the EUC half-width kana hits count.
  auto endedEarly = [&] { return kanaHits ? kTextEucJp : kTextAscii; };
  size_t i = 0;
  while (i < n) {
    const uint8_t b = At(bytes, i);
    if (b == 0x00 || b == 0xFF) return -3;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b == 0x8E) {
      if (i + 1 >= n) return endedEarly();
      const uint8_t c = At(bytes, i + 1);
      if (In(c, 0xA1, 0xDF)) {
        ++kanaHits;
      } else if (SjisTrail(c)) {
        sjisPair = true;
      } else {
        return -2;
      }
      i += 2;
      continue;
    }
    if (b == 0x8F) {
      if (i + 2 >= n) return endedEarly();
      const uint8_t c = At(bytes, i + 1);
      if (In(c, 0xA1, 0xFE) && In(At(bytes, i + 2), 0xA1, 0xFE)) {
        ++eucHits;
        i += 3;
      } else if (SjisTrail(c)) {
        sjisPair = true;
        i += 2;
      } else {
        return -2;
      }
      continue;
    }
    if (In(b, 0x81, 0x9F)) {
      if (i + 1 >= n || !SjisTrail(At(bytes, i + 1))) return -3;
      sjisPair = true;
      i += 2;
      continue;
    }
    if (b == 0x80 || b == 0xA0) return -3;
    // 0xA1..0xFE
    if (i + 1 >= n) return endedEarly();
    const uint8_t c = At(bytes, i + 1);
    if (b <= 0xDF && In(c, 0xA1, 0xDF)) {
      ++eucHits;
    } else if (sjisPair) {
      return -3;
    } else if (In(c, 0xA1, 0xFE)) {
      ++eucHits;
    } else {
      return -2;
    }
    i += 2;
  }
  return (eucHits || kanaHits) ? kTextEucJp : kTextAscii;
}

int TextEncodingDetect(std::string_view bytes, int flag) {
  const size_t n = bytes.size();
  if (n >= 2 && At(bytes, 0) == 0xFF && At(bytes, 1) == 0xFE) return kTextUtf16LeBom;
  if (n >= 2 && At(bytes, 0) == 0xFE && At(bytes, 1) == 0xFF) return kTextUtf16BeBom;
  if (n >= 3 && At(bytes, 0) == 0xEF && At(bytes, 1) == 0xBB && At(bytes, 2) == 0xBF) {
    return kTextUtf8Bom;
  }
  const int r = DetectUtf8OrJis(bytes, flag);
  if (r >= 0) return r;
  std::string_view head = bytes;
  if (r != -3 && n % 2 == 0 && n > 2) {
    head = bytes.substr(0, std::min(n, kUtf16DetectLimit));
    const int u = DetectUtf16(head);
    if (u >= 0) return u;
  }
  return DetectSjisOrEuc(head);
}

}  // namespace kestrin
