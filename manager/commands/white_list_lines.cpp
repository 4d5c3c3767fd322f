#include "manager/commands/white_list_lines.h"

#include <algorithm>
#include <cstdint>

#include "common/res_string.h"
#include "common/text_file_encoding.h"
#include "common/white_list_file.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The list's text as lines can be read from it, in the encoding the engine reads it in
// (TextFileEncodingOf): UTF-16 is turned into UTF-8, every other text stays as written without its
// byte order mark. `encoding` says how a line of it is shown.
std::string ReadableText(std::string_view fileText, TextFileEncoding* encoding) {
  const TextFileEncodingChoice choice = TextFileEncodingOf(fileText);
  const std::string_view text = fileText.substr(choice.markBytes);
  *encoding = choice.encoding;
  if (choice.encoding == TextFileEncoding::kUtf16Le ||
      choice.encoding == TextFileEncoding::kUtf16Be) {
    *encoding = TextFileEncoding::kUtf8;
    return platform::Utf16ToUtf8(
        platform::Utf16BytesToUtf16(text, choice.encoding == TextFileEncoding::kUtf16Be));
  }
  return std::string(text);
}

std::u16string LineShown(std::string_view line, TextFileEncoding encoding) {
  switch (encoding) {
    case TextFileEncoding::kUtf8:
      return platform::Utf8ToUtf16(line);
    case TextFileEncoding::kEucJp:
      return platform::EucJpToUtf16(line);
    default:
      return platform::Cp932ToUtf16(line);
  }
}

// The 1-based number of the line that starts at `at`: CR, LF and CR LF each end one line.
size_t LineNumber(std::string_view text, size_t at, size_t& from, size_t& number) {
  for (; from < at; ++from) {
    if (text[from] == '\n' ||
        (text[from] == '\r' && (from + 1 >= text.size() || text[from + 1] != '\n'))) {
      ++number;
    }
  }
  return number;
}

}  // namespace

std::vector<std::u16string> WhiteListUnusableLines(std::string_view fileText) {
  TextFileEncoding encoding = TextFileEncoding::kShiftJis;
  const std::string text = ReadableText(fileText, &encoding);
  std::vector<std::u16string> log;
  size_t unusable = 0, from = 0, number = 1;
  std::vector<std::u16string> named;
  for (const std::string_view line : WhiteListLines(text)) {
    if (WhiteListLineUsable(line)) continue;
    ++unusable;
    if (named.size() >= kWhiteListLinesNamed) continue;
    const size_t at = static_cast<size_t>(line.data() - text.data());
    std::u16string shown = LineShown(line, encoding);
    if (shown.size() > kWhiteListLineShownChars) {
      shown.resize(kWhiteListLineShownChars);
      shown += u"…";
    }
    named.push_back(FormatWindows(ResStringText(kMsgWhiteListLineNamed),
                                  static_cast<int>(LineNumber(text, at, from, number)), shown));
  }
  if (unusable == 0) return log;
  log.push_back(FormatWindows(ResStringText(kMsgWhiteListLinesUnused), static_cast<int>(unusable)));
  log.insert(log.end(), named.begin(), named.end());
  if (unusable > named.size()) {
    log.push_back(FormatWindows(ResStringText(kMsgWhiteListLinesMore),
                                static_cast<int>(unusable - named.size())));
  }
  return log;
}

void WhiteListUnusableLog(Manager& manager) {
  const std::string text = WhiteListTextRead(manager.folders.settings.install);
  for (const std::u16string& line : WhiteListUnusableLines(text)) {
    manager.ui.AppendMessageLog(line, kLogError);
  }
}

}  // namespace kestrin
