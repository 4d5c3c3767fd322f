#pragma once
// The user-visible texts of the two programs, loaded by id from the program's string table, and
// formatted with the Windows rules they are written for (common/win_format.h).
//
// Which table a program uses: each program has its own, resources/strings/engine.tsv and
// resources/strings/manager.tsv (id TAB text, UTF-8, escapes \r \n \t \\; lines starting with
// '#' are comments). The build turns each into a sorted C++ table that defines kProgramStrings,
// in the OBJECT libraries kestrin_strings_engine and kestrin_strings_manager
// (kestrin_string_table() in cmake/KestrinTargets.cmake, which also refuses duplicate ids).
// A program picks its table by linking exactly one of them into its executable: holdvane links
// kestrin_strings_engine, quenlo kestrin_strings_manager, and a test executable either one or a
// table of its own. Link the table into the executable itself, not into a static library, so
// that its objects are always on the link line: a program without a table then fails to link
// (undefined kProgramStrings), one with two fails with a duplicate definition.
//
// A missing id always gives the text "???".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/win_format.h"

namespace kestrin {

struct ResStringEntry {
  uint32_t id;
  std::u16string_view text;
};

// The program's table, sorted by id; defined by the generated table that the program links.
extern const std::span<const ResStringEntry> kProgramStrings;

inline constexpr std::u16string_view kMissingResString = u"???";

// FormatResString loads at most 1,023 characters and writes at most 1,023 and a terminator;
// FormatResMessage loads at most 511.
inline constexpr size_t kResStringMaxChars = 1024;
inline constexpr size_t kResMessageMaxChars = 512;

// The text of id, or "???".
std::u16string_view ResStringText(uint32_t id);

// Zeroes the buffer (bufferChars characters) and copies the text of id ("???" when missing) into
// it, cut to bufferChars - 1 characters. Returns the buffer.
char16_t* LoadResString(uint32_t id, char16_t* buffer, size_t bufferChars);

// Formats the text of id with the arguments into out, which holds outChars characters: at most
// min(outChars, 1024) - 1 characters and a terminator. Returns the number of characters written.
size_t FormatResStringV(char16_t* out, size_t outChars, uint32_t id,
                        std::span<const FormatArg> args);

template <typename... Args>
size_t FormatResString(char16_t* out, size_t outChars, uint32_t id, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatResStringV(out, outChars, id, std::span<const FormatArg>(list, sizeof...(Args)));
}

// The text of id (at most 511 characters) with its numbered inserts %1, %2, ... filled from the
// arguments. The program's own table is the only module there is.
std::u16string FormatResMessageV(uint32_t id, std::span<const FormatArg> args);

template <typename... Args>
std::u16string FormatResMessage(uint32_t id, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatResMessageV(id, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace kestrin
