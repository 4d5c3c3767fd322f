#pragma once
// The encoding of a text file that people write with any editor (the site's white list), decided
// by one rule for the engine, which reads the file's lines in Shift_JIS, and for the manager, which
// shows them. Windows editors write Shift_JIS or UTF-16 with a byte order mark, every Linux editor
// UTF-8 (some with a byte order mark), older Unix tools EUC-JP.
//
// A byte order mark decides. Otherwise the bytes do, Shift_JIS first where they read equally well
// both ways, since Shift_JIS is what the file is meant to be written in:
//   - bytes NUL at every second place only (odd places, or even ones): UTF-16 without a mark, of
//     that byte order;
//   - UTF-8 exactly as RFC 3629 writes it (no overlong form, no surrogate, nothing past U+10FFFF)
//     that holds a sequence of three or four bytes (Japanese text in UTF-8 always does): UTF-8;
//   - UTF-8 of two-byte sequences only that is also Shift_JIS: Shift_JIS (half-width katakana,
//     read as UTF-8, become two-byte sequences of Latin, Greek or Armenian letters);
//   - other UTF-8: UTF-8;
//   - bytes that read as Shift_JIS pairs and single bytes: Shift_JIS;
//   - bytes that read as EUC-JP only: EUC-JP;
//   - anything else (and plain ASCII): Shift_JIS, used as written.

#include <cstddef>
#include <string_view>

namespace kestrin {

enum class TextFileEncoding { kShiftJis, kUtf8, kUtf16Le, kUtf16Be, kEucJp };

struct TextFileEncodingChoice {
  TextFileEncoding encoding = TextFileEncoding::kShiftJis;
  size_t markBytes = 0;  // the byte order mark that starts the text, not part of it
};

TextFileEncodingChoice TextFileEncodingOf(std::string_view bytes);

}  // namespace kestrin
