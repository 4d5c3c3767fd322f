#include "manager/dialogs/alert_env_settings.h"

#include <string.h>

#include <cstring>

#include "common/number_text.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "common/text_field.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/edit_text.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The four ports: control, field, default.
struct PortField {
  int control;
  uint32_t MailEnvRecord::*field;
  uint32_t fallback;
};
constexpr PortField kPorts[] = {
    {kEnvSmtpPort, &MailEnvRecord::smtpPort, 25},
    {kEnvSslPort, &MailEnvRecord::smtpSslPort, 465},
    {kEnvPop3Port, &MailEnvRecord::pop3Port, 110},
    {kEnvPop3SslPort, &MailEnvRecord::pop3SslPort, 995},
};

// The eight texts in the order they are checked, with their message.
struct TextField {
  int control;
  char (MailEnvRecord::*field)[48];
  uint32_t message;
  bool secret;
};
constexpr TextField kTexts[] = {
    {kEnvSmtpServer, &MailEnvRecord::smtpServer, kMsgMailSettingTooLong, false},
    {kEnvSmtpUser, &MailEnvRecord::smtpUser, kMsgMailSettingTooLong, false},
    {kEnvSmtpPassword, &MailEnvRecord::smtpPassword, kMsgMailSettingTooLong, true},
    {kEnvPop3Server, &MailEnvRecord::pop3Server, kMsgMailSettingTooLong, false},
    {kEnvPop3User, &MailEnvRecord::pop3User, kMsgMailSettingTooLong, false},
    {kEnvPop3Password, &MailEnvRecord::pop3Password, kMsgMailSettingTooLong, true},
    {kEnvSender, &MailEnvRecord::sender, kMsgMailAddressTooLong, false},
    {kEnvRecipient, &MailEnvRecord::recipient, kMsgMailAddressTooLong, false},
};

// The option boxes and their bytes.
struct BoxField {
  int control;
  uint8_t MailEnvRecord::*field;
};
constexpr BoxField kBoxes[] = {
    {kEnvSmtpAuth, &MailEnvRecord::smtpAuth},
    {kEnvSmtpSsl, &MailEnvRecord::smtpSsl},
    {kEnvPopBeforeSmtp, &MailEnvRecord::popBeforeSmtp},
    {kEnvApop, &MailEnvRecord::apop},
    {kEnvPop3Ssl, &MailEnvRecord::pop3Ssl},
    {kEnvUsesPop3, &MailEnvRecord::usesPop3},
};

// A typed text as the file keeps it (at most 63 bytes). Names and addresses lose the blanks
// around them as every name field does; a password is kept exactly as typed, since trimming or
// folding its backslashes would store a password other than the user's.
std::string StoredText(const std::u16string& typed, bool secret) {
  char buffer[kEnvTextLimit] = {};
  if (!secret) {
    const size_t length = GetTrimmedEditText(typed, buffer, sizeof buffer);
    return std::string(buffer, length);
  }
  std::string bytes = platform::Utf16ToCp932(typed);
  bytes.resize(SjisTruncate(bytes, sizeof buffer - 1));
  return bytes;
}

// A CC or BCC text as the block keeps it: at most 4,094 bytes, without the block's own marks,
// which the format cannot hold inside a text (no mail address contains one).
std::string CopyText(const std::u16string& typed) {
  std::string bytes = platform::Utf16ToCp932(typed);
  // Removing one mark can join the bytes around it into another: repeat until none is left.
  for (bool removed = true; removed;) {
    removed = false;
    for (const char* mark : {"$1$,", "$2$,", "$9$,"}) {
      const size_t at = bytes.find(mark);
      if (at == std::string::npos) continue;
      bytes.erase(at, 4);
      removed = true;
    }
  }
  bytes.resize(SjisTruncate(bytes, kEnvCopyMaxBytes));
  return bytes;
}

void Wipe(void* data, size_t size) { explicit_bzero(data, size); }

void WipeText(std::u16string& text) {
  Wipe(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

}  // namespace

AlertEnvForm::AlertEnvForm() { std::memset(&record, 0, sizeof record); }

AlertEnvForm::~AlertEnvForm() {
  Wipe(&record, sizeof record);
  for (int control : {kEnvSmtpPassword, kEnvPop3Password}) {
    auto found = opened.texts.find(control);
    if (found != opened.texts.end()) WipeText(found->second);
  }
}

void AlertEnvLoad(const PathArg& path, AlertEnvForm& form, DialogValues& values) {
  std::memset(&form.record, 0, sizeof form.record);
  uint32_t got = 0;
  uint32_t error = 0;
  if (SettingsFileReadPrefix(path, &form.record, sizeof form.record, &got, &error) != 0) {
    std::memset(&form.record, 0, sizeof form.record);
  }
  MailEnvRecord& record = form.record;
  record.ccBcc[sizeof record.ccBcc - 1] = '\0';

  for (const BoxField& box : kBoxes) values.checks[box.control] = record.*box.field == 1;
  for (const PortField& port : kPorts) {
    values.texts[port.control] = FormatThousandsW(record.*port.field, 0);
  }
  for (const TextField& text : kTexts) {
    values.texts[text.control] = platform::Cp932ToUtf16(FieldText(record.*text.field));
    form.opened.texts[text.control] = values.texts[text.control];
  }
  const CcBccAddresses copies = CcBccParse(FieldText(record.ccBcc));
  values.texts[kEnvCc] = platform::Cp932ToUtf16(copies.cc);
  values.texts[kEnvBcc] = platform::Cp932ToUtf16(copies.bcc);
  values.choices[kEnvAuthType] = record.authType - 1;
  values.choices[kEnvSslType] = record.sslType - 1;
}

ControlStates AlertEnvStates(const DialogValues& values) {
  ControlStates states;
  const bool auth = values.Checked(kEnvSmtpAuth);
  SetEnabled(states,
             {kEnvAuthTypeLabel, kEnvAuthType, kEnvSmtpUserLabel, kEnvSmtpUser,
              kEnvSmtpPasswordLabel, kEnvSmtpPassword, kEnvSmtpSsl},
             auth);
  const bool ssl = auth && values.Checked(kEnvSmtpSsl);
  SetEnabled(states, {kEnvSslTypeLabel, kEnvSslType, kEnvSslPortLabel, kEnvSslPort}, ssl);

  const bool pop3 = values.Checked(kEnvUsesPop3);
  SetEnabled(
      states,
      {kEnvPop3ServerLabel, kEnvPop3Server, kEnvPop3PortLabel, kEnvPop3Port, kEnvPop3UserLabel,
       kEnvPop3User, kEnvPop3PasswordLabel, kEnvPop3Password, kEnvPopBeforeSmtp},
      pop3);
  const bool popBefore = pop3 && values.Checked(kEnvPopBeforeSmtp);
  SetEnabled(states, {kEnvApop, kEnvPop3Ssl}, popBefore);
  const bool pop3Ssl = popBefore && values.Checked(kEnvPop3Ssl);
  SetEnabled(states, {kEnvPop3SslPortLabel, kEnvPop3SslPort}, pop3Ssl);
  return states;
}

std::optional<DialogRefusal> AlertEnvApply(AlertEnvForm& form, const DialogValues& values) {
  // Every text is checked before anything is stored, greyed fields too.
  std::string texts[std::size(kTexts)];
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    const TextField& field = kTexts[i];
    texts[i] = StoredText(values.Text(field.control), field.secret);
    if (texts[i].size() > kMailEnvMaxText) {
      for (std::string& text : texts) Wipe(text.data(), text.size());
      DialogRefusal refusal;
      refusal.kind = MessageKind::kError;
      refusal.text = LimitMessage(field.message, static_cast<int>(kMailEnvMaxText));
      refusal.control = field.control;
      refusal.restore = form.opened.Text(field.control);
      return refusal;
    }
  }

  MailEnvRecord& record = form.record;
  for (const PortField& port : kPorts) {
    const int32_t value = ParseDecimalW(values.Text(port.control).c_str(), kEnvPortLimit);
    record.*port.field =
        value >= 1 && value <= 65534 ? static_cast<uint32_t>(value) : port.fallback;
  }
  record.authType = static_cast<uint8_t>(values.Choice(kEnvAuthType) + 1);
  record.sslType = static_cast<uint8_t>(values.Choice(kEnvSslType) + 1);
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    SetFieldText(record.*kTexts[i].field, texts[i]);
    Wipe(texts[i].data(), texts[i].size());
  }
  record.smtpAuth = values.Checked(kEnvSmtpAuth) ? 1 : 0;
  record.smtpSsl = values.Checked(kEnvSmtpSsl) ? 1 : 0;
  record.usesPop3 = values.Checked(kEnvUsesPop3) ? 1 : 0;
  const bool pop3 = record.usesPop3 == 1;
  record.popBeforeSmtp = pop3 && values.Checked(kEnvPopBeforeSmtp) ? 1 : 0;
  record.apop = pop3 && values.Checked(kEnvApop) ? 1 : 0;
  record.pop3Ssl = pop3 && values.Checked(kEnvPop3Ssl) ? 1 : 0;

  // The CC/BCC block: a text of four bytes or fewer is no address and is left out.
  CcBccAddresses copies{CopyText(values.Text(kEnvCc)), CopyText(values.Text(kEnvBcc))};
  if (copies.cc.size() <= 4) copies.cc.clear();
  if (copies.bcc.size() <= 4) copies.bcc.clear();
  CcBccBuild(copies, record.ccBcc);
  return std::nullopt;
}

int AlertEnvSave(const PathArg& path, const AlertEnvForm& form, uint32_t* errOut) {
  return MailEnvWrite(path, form.record, errOut);
}

}  // namespace kestrin
