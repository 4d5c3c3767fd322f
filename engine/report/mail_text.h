#pragma once
// The texts of a notification mail before they go into its argument file: one-line fields, the
// body's line ends, the placeholders of the users' templates and the trimming of a template body.
// Every text here is Shift_JIS (code page 932); the functions walk double-byte characters whole,
// so a second byte that happens to look like a bracket or a line end is never taken for one.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrin {

// A value of one argument-file line (subject, address, server, path): CR and LF are dropped, so a
// text from a template or a settings file can never start a line of its own (a second recipient,
// an attachment) in the argument file.
std::string MailLineField(std::string_view text);

// The body as the argument file holds it: every line end CR LF (a lone CR or LF becomes CR LF),
// and CR LF after the last line when it has none, so that the closing mark stands on a line of
// its own. Blank lines at the end stay, as the built-in texts end with one. An empty body stays
// empty.
std::string MailBodyFinish(std::string_view body);

// A user's template body without the line ends at its end (a body typed in a dialog often ends
// with several): MailBodyFinish then gives it exactly one. Empty when it holds only line ends.
std::string_view MailTemplateBodyTrim(std::string_view body);

// One placeholder that a mail knows: its name and the text that replaces it.
struct MailPlaceholder {
  std::string_view name;
  std::string value;
};

// Replaces the placeholders of a template body. A placeholder is "$", an opening character ("[",
// "(" or "-"), a name, a closing character ("]", ")" or "-") and "$"; it becomes the opening
// character, the value and the closing character. A name is matched by its first characters
// (the length of the known name), in the order of `known`; a name the mail does not know gives
// `unknown` between the two characters. Text that is not a whole placeholder stays as it is.
std::string MailPlaceholdersReplace(std::string_view body, std::span<const MailPlaceholder> known,
                                    std::string_view unknown);

// The placeholders' texts for names a mail does not know.
inline constexpr std::string_view kUnknownNewAlertName = "?????";
inline constexpr std::string_view kUnknownServerName = "?????????";

// A fixed text of the mails, written here in UTF-8, as Shift_JIS.
std::string MailFixedText(std::string_view utf8);

// The base name of an argument file: `format` (one %u, %06u or %08X conversion) with the number.
std::string MailFileBase(const char* format, uint32_t number);

}  // namespace kestrin
