#include "manager/dialogs/mail_text_settings.h"

#include <cstring>
#include <string>

#include "common/sjis_text.h"
#include "common/text_field.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::u16string LineFeeds(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::u16string CrLf(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out.push_back(u'\r');
    out.push_back(text[i]);
  }
  return out;
}

// The text in code page 932, cut to maxBytes without splitting a double-byte character.
template <size_t N>
void StoreCut(char (&field)[N], std::u16string_view text, size_t maxBytes) {
  std::string bytes = platform::Utf16ToCp932(text);
  bytes.resize(SjisTruncate(bytes, maxBytes));
  SetFieldText(field, bytes, maxBytes);
}

}  // namespace

void MailTextFill(const MailTemplate& mail, DialogValues& values) {
  values.texts[kMailTitleEdit] = platform::Cp932ToUtf16(FieldText(mail.title));
  values.texts[kMailBodyEdit] = LineFeeds(platform::Cp932ToUtf16(FieldText(mail.body)));
}

void MailTextApply(MailTemplate& mail, const DialogValues& values) {
  std::memset(&mail, 0, sizeof mail);
  StoreCut(mail.title, values.Text(kMailTitleEdit), kMailTitleMaxBytes);
  StoreCut(mail.body, CrLf(values.Text(kMailBodyEdit)), kMailBodyMaxBytes);
}

}  // namespace kestrin
