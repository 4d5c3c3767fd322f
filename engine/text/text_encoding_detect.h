#pragma once
// Guessing the encoding of a text an agent sent (its sysDescr): byte-pattern heuristics whose
// exact rules decide which conversion the text gets. Every function reads only the bytes given.

#include <string_view>

namespace kestrin {

enum TextEncodingCode : int {
  kTextAscii = 0,  // plain ASCII, or undecided
  kTextUtf8 = 1,
  kTextUtf16Le = 2,  // without a byte order mark
  kTextUtf16Be = 3,  // without a byte order mark
  kTextSjis = 4,
  kTextEucJp = 5,
  kTextUtf8FewSequences = 6,  // valid UTF-8 with few multi-byte sequences, also valid SJIS or EUC
  kTextUtf8Bom = 129,         // EF BB BF
  kTextUtf16LeBom = 130,      // FF FE
  kTextUtf16BeBom = 131,      // FE FF
  kTextNotText1 = -1,         // -1..-3: not recognised as text
  kTextNotText2 = -2,
  kTextNotText3 = -3,
};

// The encoding of bytes. flag 1 asks for kTextUtf8FewSequences where it applies; the callers
// pass 1.
int TextEncodingDetect(std::string_view bytes, int flag);

// UTF-8 first, then Shift_JIS or EUC-JP: 0, 1, 4, 5, 6 or -1..-3.
int DetectUtf8OrJis(std::string_view bytes, int flag);
// UTF-16 without a byte order mark: 2, 3, -2 or -3.
int DetectUtf16(std::string_view bytes);
// Shift_JIS or EUC-JP: 0, 5, -2 or -3.
int DetectSjisOrEuc(std::string_view bytes);

}  // namespace kestrin
