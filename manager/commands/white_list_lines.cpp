#include "manager/commands/white_list_lines.h"

#include <algorithm>
#include <cstdint>

#include "common/res_string.h"
#include "common/white_list_file.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The list's text as lines can be read from it: UTF-16 with its mark is turned into UTF-8, every
// other text stays as written. *utf8 says whether the text reads as UTF-8.
std::string ReadableText(std::string_view fileText, bool* utf8) {
  const bool little = fileText.starts_with("\xFF\xFE");
  if (little || fileText.starts_with("\xFE\xFF")) {
    *utf8 = true;
    return platform::Utf16ToUtf8(platform::Utf16BytesToUtf16(fileText.substr(2), !little));
  }
  std::string_view text = fileText;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Valid UTF-8 comes back unchanged from a round trip; Shift_JIS with any double-byte character
  // does not.
  *utf8 = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)) == text;
  return std::string(text);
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
  bool utf8 = false;
  const std::string text = ReadableText(fileText, &utf8);
  std::vector<std::u16string> log;
  size_t unusable = 0, from = 0, number = 1;
  std::vector<std::u16string> named;
  for (const std::string_view line : WhiteListLines(text)) {
    if (WhiteListLineUsable(line)) continue;
    ++unusable;
    if (named.size() >= kWhiteListLinesNamed) continue;
    const size_t at = static_cast<size_t>(line.data() - text.data());
    std::u16string shown = utf8 ? platform::Utf8ToUtf16(line) : platform::Cp932ToUtf16(line);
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
