#include "common/mail_template.h"

#include <cstring>

#include "common/settings_files.h"
#include "common/text_field.h"

namespace kestrin {

bool MailTemplateSet(MailTemplate& mail, std::string_view title, std::string_view body) {
  if (title.size() > kMailTitleMaxBytes || body.size() > kMailBodyMaxBytes) return false;
  SetFieldText(mail.title, title, kMailTitleMaxBytes);
  SetFieldText(mail.body, body, kMailBodyMaxBytes);
  return true;
}

int MailTemplateRead(const PathArg& path, MailTemplate& mail, uint32_t* errOut) {
  std::memset(&mail, 0, sizeof mail);
  uint32_t got = 0;
  const int rc = SettingsFileReadPrefix(path, &mail, sizeof mail, &got, errOut);
  mail.title[sizeof mail.title - 1] = '\0';
  mail.body[sizeof mail.body - 1] = '\0';
  return rc;
}

int MailTemplateWrite(const PathArg& path, const MailTemplate& mail, uint32_t* errOut) {
  return SettingsFileWriteWhole(path, &mail, sizeof mail, errOut);
}

}  // namespace kestrin
