#pragma once
// The title and body of a notification mail (the mail on new alert devices, or the mail on
// configuration changes), edited in the search-condition sheet's template buffers; the sheet
// writes the templates. Texts longer than their fields are cut there, never inside a double-byte
// character; the body's lines end in CR LF in the template and in a bare line feed in the edit.

#include "common/mail_template.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

inline constexpr int kMailTitleEdit = 1131;
inline constexpr int kMailBodyEdit = 1132;
inline constexpr int kMailTitleEditLimit = 256;
inline constexpr int kMailBodyEditLimit = 4096;

void MailTextFill(const MailTemplate& mail, DialogValues& values);
void MailTextApply(MailTemplate& mail, const DialogValues& values);

}  // namespace kestrin
