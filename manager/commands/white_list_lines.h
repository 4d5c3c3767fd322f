#pragma once
// What the message log says after "apply the white list": the lines of the list that no device
// could ever match (a MAC written with separators, an address with a leading zero), counted and
// named with their line numbers, so that the administrator can find and mend them. A list of
// thousands of such lines names only the first kWhiteListLinesNamed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct Manager;

inline constexpr size_t kWhiteListLinesNamed = 10;
// A named line is shown with at most this many characters.
inline constexpr size_t kWhiteListLineShownChars = 80;

// The message-log lines for the white list's text as read from its file: empty when every line can
// match; else the count (message 2153), one line per named line ("%d 行目: %s") and, when more were
// left unnamed, how many ("ほか %d 行"). The list's lines are shown in the encoding they were
// written in, as the engine decides it (common/text_file_encoding.h).
std::vector<std::u16string> WhiteListUnusableLines(std::string_view fileText);

// Appends those lines to the message log as errors.
void WhiteListUnusableLog(Manager& manager);

}  // namespace kestrin
