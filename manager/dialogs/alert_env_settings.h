#pragma once
// The mail environment dialog's core: the SMTP and POP3 servers, accounts, ports and options of
// the notification mails, their sender, recipient, CC and BCC, kept in alert_env.ctl
// (common/mail_env.h) that the engine's mails and the mailer read.
//
// The passwords are shown only in masked edits, are never logged, and are wiped from the dialog's
// copies of the record when it closes; the file keeps them as the mailer needs them, readable by
// the owner and the shared group only.

#include <optional>

#include "common/mail_env.h"
#include "common/path_arg.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

// Control ids of the dialog.
enum AlertEnvControl : int {
  kEnvSmtpServer = 1101,
  kEnvSmtpPort = 1102,
  kEnvSmtpAuth = 1103,
  kEnvAuthType = 1104,
  kEnvSmtpUser = 1105,
  kEnvSmtpPassword = 1106,
  kEnvSmtpSsl = 1107,
  kEnvSslType = 1108,
  kEnvSslPort = 1109,
  kEnvUsesPop3 = 1111,
  kEnvPop3Server = 1112,
  kEnvPop3Port = 1113,
  kEnvPopBeforeSmtp = 1114,
  kEnvApop = 1115,
  kEnvPop3User = 1116,
  kEnvPop3Password = 1117,
  kEnvPop3Ssl = 1118,
  kEnvPop3SslPort = 1119,
  kEnvSender = 1121,
  kEnvRecipient = 1122,
  kEnvCc = 1123,
  kEnvBcc = 1124,
  // Labels of the fields that the boxes enable.
  kEnvAuthTypeLabel = 561,
  kEnvSmtpUserLabel = 562,
  kEnvSmtpPasswordLabel = 563,
  kEnvSslTypeLabel = 564,
  kEnvSslPortLabel = 565,
  kEnvPop3ServerLabel = 566,
  kEnvPop3PortLabel = 567,
  kEnvPop3UserLabel = 568,
  kEnvPop3PasswordLabel = 569,
  kEnvPop3SslPortLabel = 570,
};

// Edit limits in characters, and the most bytes of CC or BCC the block keeps.
inline constexpr int kEnvTextLimit = 64;
inline constexpr int kEnvPortLimit = 5;
inline constexpr int kEnvCopyLimit = 2000;
inline constexpr size_t kEnvCopyMaxBytes = 4094;

// The entries of the two lists.
inline constexpr const char16_t* kAuthTypeNames[] = {u"AUTH CRAM-MD5", u"AUTH PLAIN",
                                                     u"AUTH-LOGIN"};
inline constexpr const char16_t* kSslTypeNames[] = {u"SSLv2/v3", u"TLS"};

// The dialog's working data: the record as read, and the texts on opening, which a refused field
// gets back.
struct AlertEnvForm {
  AlertEnvForm();
  ~AlertEnvForm();
  AlertEnvForm(const AlertEnvForm&) = delete;
  AlertEnvForm& operator=(const AlertEnvForm&) = delete;

  MailEnvRecord record;
  DialogValues opened;
};

// Reads the file into a zeroed record (a missing or unreadable file leaves it zero, a short one
// fills what it holds) and fills `values` for the controls.
void AlertEnvLoad(const PathArg& path, AlertEnvForm& form, DialogValues& values);

// Which fields the boxes enable.
ControlStates AlertEnvStates(const DialogValues& values);

// Checks every text, then stores the controls into form.record. On a refusal nothing is stored.
std::optional<DialogRefusal> AlertEnvApply(AlertEnvForm& form, const DialogValues& values);

// Writes the record whole (the file has no rights for others). Returns 0 or the write's code.
int AlertEnvSave(const PathArg& path, const AlertEnvForm& form, uint32_t* errOut);

}  // namespace kestrin
