#pragma once
// alert_mail1.ctl (mail on new alert devices) and alert_mail2.ctl (mail on configuration changes)
// in the installation folder: the title and body of a notification mail, no header. Readers may
// also take the file as 128-byte records: record 1 the title, records 2 to 17 the body.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)
struct MailTemplate {
  char title[128];  // NUL-terminated, at most 125 bytes of text
  char body[2048];  // NUL-terminated, at most 2,045 bytes of text, line breaks CR LF
};
#pragma pack(pop)

static_assert(sizeof(MailTemplate) == 2176);
static_assert(offsetof(MailTemplate, body) == 128);

inline constexpr uint32_t kMailTemplateRecordSize = 128;
inline constexpr size_t kMailTitleMaxBytes = 125;
inline constexpr size_t kMailBodyMaxBytes = 2045;

// Sets both texts. Refuses (false, template untouched) a text over its limit.
bool MailTemplateSet(MailTemplate& mail, std::string_view title, std::string_view body);

// Reads the file; a shorter file leaves the rest zero. Both texts come back terminated inside
// their fields. Returns 0 or the read's negative code (-46 when missing; the template is then
// all zero).
int MailTemplateRead(const PathArg& path, MailTemplate& mail, uint32_t* errOut);

// Writes the file whole.
int MailTemplateWrite(const PathArg& path, const MailTemplate& mail, uint32_t* errOut);

}  // namespace kestrin
