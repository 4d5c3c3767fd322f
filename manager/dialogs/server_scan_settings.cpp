#include "manager/dialogs/server_scan_settings.h"

#include "common/number_text.h"
#include "common/text_field.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/edit_text.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr int kMinInterval = 5;
constexpr int kMaxServerInterval = 254;

// The services in the order of their boxes: enable byte, port, default port.
struct Service {
  uint8_t DeviceNameRecord::*enable;
  uint16_t DeviceNameRecord::*port;
  int user;  // 0..2 for the user services, else -1
  uint16_t fallback;
};
constexpr Service kServices[kScanServices] = {
    {&DeviceNameRecord::probeFtp, &DeviceNameRecord::portFtp, -1, 21},
    {&DeviceNameRecord::probeTelnet, &DeviceNameRecord::portTelnet, -1, 23},
    {&DeviceNameRecord::probeSmtp, &DeviceNameRecord::portSmtp, -1, 25},
    {&DeviceNameRecord::probePop3, &DeviceNameRecord::portPop3, -1, 110},
    {&DeviceNameRecord::probeHttp, &DeviceNameRecord::portHttp, -1, 80},
    {nullptr, nullptr, 0, 0},
    {nullptr, nullptr, 1, 0},
    {nullptr, nullptr, 2, 0},
};

uint8_t& Enable(DeviceNameRecord& image, int i) {
  const Service& s = kServices[i];
  return s.user >= 0 ? image.probeUser[s.user] : image.*s.enable;
}

uint16_t& Port(DeviceNameRecord& image, int i) {
  const Service& s = kServices[i];
  return s.user >= 0 ? image.portUser[s.user] : image.*s.port;
}

std::u16string Number(int value) { return platform::Utf8ToUtf16(std::to_string(value)); }

void ClearAddresses(DeviceSettingsForm& form) {
  std::memset(form.header.block1Sender, 0, sizeof form.header.block1Sender);
  std::memset(form.header.block1Recipient, 0, sizeof form.header.block1Recipient);
  form.blocks[0].cc.clear();
  form.blocks[0].bcc.clear();
}

}  // namespace

std::string MailAddressText(const std::u16string& typed) {
  char buffer[256];
  const size_t length = GetTrimmedEditText(typed, buffer, sizeof buffer);
  return std::string(buffer, length);
}

std::optional<DialogRefusal> MailAddressesCheck(const DialogValues& values, int senderId,
                                                int recipientId, std::string_view storedSender,
                                                std::string_view storedRecipient) {
  const std::pair<int, std::string_view> fields[] = {{senderId, storedSender},
                                                     {recipientId, storedRecipient}};
  for (const auto& [control, stored] : fields) {
    if (MailAddressText(values.Text(control)).size() <= kMailAddressMaxBytes) continue;
    DialogRefusal refusal;
    refusal.kind = MessageKind::kWarning;
    refusal.text = LimitMessage(kMsgMailAddressTooLong, static_cast<int>(kMailAddressMaxBytes));
    refusal.control = control;
    refusal.restore = platform::Cp932ToUtf16(stored);
    return refusal;
  }
  return std::nullopt;
}

void ServerScanOpen(DeviceSettingsForm& form, DialogValues& values) {
  DeviceNameRecord& image = form.image;
  for (int i = 0; i < kScanServices; ++i) {
    uint16_t& port = Port(image, i);
    if (port == 0 || port == 65535) port = kServices[i].fallback;
    values.texts[kScanPortFirst + i] = Number(port);
    values.checks[kScanFtp + i] = Enable(image, i) != 0;
  }
  if (image.serverScanMinutes < kMinInterval || image.serverScanMinutes > kMaxServerInterval) {
    image.serverScanMinutes = kMinInterval;
  }
  values.texts[kScanInterval] = Number(image.serverScanMinutes);
  values.checks[kScanOn] = image.serverOptionScan != 0;
  values.checks[kScanMail] = image.mailOnScanFailure != 0;
  values.checks[kScanCustomMail] = (form.header.blocks & kMailBlock1) != 0;
  values.texts[kScanSender] = platform::Cp932ToUtf16(FieldText(form.header.block1Sender));
  values.texts[kScanRecipient] = platform::Cp932ToUtf16(FieldText(form.header.block1Recipient));
  values.texts[kScanCc] = platform::Cp932ToUtf16(form.blocks[0].cc);
  values.texts[kScanBcc] = platform::Cp932ToUtf16(form.blocks[0].bcc);
}

ControlStates ServerScanStates(const DialogValues& values) {
  ControlStates states;
  const bool on = values.Checked(kScanOn);
  for (int i = 0; i < kScanServices; ++i) {
    states.enabled[kScanFtp + i] = on;
    const bool service = on && values.Checked(kScanFtp + i);
    states.enabled[kScanPortFirst + i] = service;
    states.enabled[kScanPortLabelFirst + i] = service;
  }
  SetEnabled(states,
             {kScanIntervalLabel, kScanInterval, kScanIntervalUpDown, kScanIntervalUnit, kScanMail},
             on);
  const bool mail = on && values.Checked(kScanMail);
  SetEnabled(states, {kScanCustomMail}, mail);
  SetEnabled(states, {kScanSender, kScanRecipient, kScanCc, kScanBcc, kScanMailText},
             mail && values.Checked(kScanCustomMail));
  return states;
}

std::optional<DialogRefusal> ServerScanApply(DeviceSettingsForm& form, const DialogValues& values) {
  DeviceNameRecord& image = form.image;
  const bool mail = values.Checked(kScanMail);
  const bool custom = values.Checked(kScanCustomMail);
  if (values.Checked(kScanOn) && mail && custom) {
    if (auto refusal = MailAddressesCheck(values, kScanSender, kScanRecipient,
                                          FieldText(form.header.block1Sender),
                                          FieldText(form.header.block1Recipient))) {
      return refusal;
    }
  }

  // The interval of a scan that is on is taken as typed, or refused with its range.
  int interval = kMinInterval;
  if (values.Checked(kScanOn)) {
    interval = IntervalTyped(values.Text(kScanInterval), kMinInterval, kMaxServerInterval);
    if (interval < 0) {
      return IntervalRefusal(kScanInterval, kMinInterval, kMaxServerInterval,
                             Number(image.serverScanMinutes));
    }
  }

  image.serverOptionScan = 0;
  image.mailOnScanFailure = 0;
  form.header.blocks &= static_cast<uint8_t>(~kMailBlock1);
  ClearAddresses(form);
  if (!values.Checked(kScanOn)) {
    for (int i = 0; i < kScanServices; ++i) {
      Enable(image, i) = 0;
      Port(image, i) = kServices[i].fallback;
    }
    image.serverScanMinutes = kMinInterval;
    form.blocks[0].title.clear();
    form.blocks[0].body.clear();
    return std::nullopt;
  }

  if (!mail || !custom) {
    form.blocks[0].title.clear();
    form.blocks[0].body.clear();
  } else {
    form.header.blocks |= kMailBlock1;
    SetFieldText(form.header.block1Sender, MailAddressText(values.Text(kScanSender)));
    SetFieldText(form.header.block1Recipient, MailAddressText(values.Text(kScanRecipient)));
    form.blocks[0].cc = MailFieldText(values.Text(kScanCc), kMailCopyStoredBytes);
    form.blocks[0].bcc = MailFieldText(values.Text(kScanBcc), kMailCopyStoredBytes);
  }
  if (mail) image.mailOnScanFailure = 1;

  for (int i = 0; i < kScanServices; ++i) {
    Enable(image, i) = values.Checked(kScanFtp + i) ? 1 : 0;
    const int port = ParseDecimalW(values.Text(kScanPortFirst + i).c_str(), kScanPortLimit);
    if (port >= 1 && port <= 65534) {
      Port(image, i) = static_cast<uint16_t>(port);
    } else {
      Port(image, i) = kServices[i].fallback;
      Enable(image, i) = 0;
    }
  }
  image.serverScanMinutes = static_cast<uint8_t>(interval);
  image.serverOptionScan = 1;
  return std::nullopt;
}

}  // namespace kestrin
