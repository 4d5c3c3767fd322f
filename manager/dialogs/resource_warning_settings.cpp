#include "manager/dialogs/resource_warning_settings.h"

#include <cstring>

#include "common/number_text.h"
#include "common/text_field.h"
#include "manager/dialogs/server_scan_settings.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr uint8_t kCollectBit = 0x01;
constexpr uint8_t kCheckBit = 0x02;
constexpr uint8_t kLevelsBit = 0x04;

std::u16string Number(int value) { return platform::Utf8ToUtf16(std::to_string(value)); }

void ClearAddresses(DeviceSettingsForm& form) {
  std::memset(form.header.block2Sender, 0, sizeof form.header.block2Sender);
  std::memset(form.header.block2Recipient, 0, sizeof form.header.block2Recipient);
  form.blocks[1].cc.clear();
  form.blocks[1].bcc.clear();
}

}  // namespace

void ResourceWarningOpen(DeviceSettingsForm& form, const ControlRecord& site,
                         DialogValues& values) {
  DeviceNameRecord& image = form.image;
  if (image.warnCpuPercent == 0) image.warnCpuPercent = site.cpuThreshold;
  if (image.warnMemoryPercent == 0) image.warnMemoryPercent = site.memoryThreshold;
  if (image.warnStoragePercent == 0) image.warnStoragePercent = site.storageThreshold;
  if (image.warnFifth == 0) image.warnFifth = site.searchSheetMark;
  if (image.warnProcesses == 0) image.warnProcesses = site.processThreshold;
  values.texts[kWarnCpu] = Number(image.warnCpuPercent);
  values.texts[kWarnMemory] = Number(image.warnMemoryPercent);
  values.texts[kWarnStorage] = Number(image.warnStoragePercent);
  values.texts[kWarnProcesses] = Number(image.warnProcesses);
  values.checks[kWarnCheck] = (image.hostResourceFlags & kCheckBit) != 0;
  values.checks[kWarnLevels] = values.checks[kWarnCheck] && (image.hostResourceFlags & kLevelsBit);
  values.checks[kWarnMail] = values.checks[kWarnCheck] && image.mailOnResource != 0;
  values.checks[kWarnCustomMail] =
      values.checks[kWarnMail] && (form.header.blocks & kMailBlock2) != 0;
  values.texts[kWarnSender] = platform::Cp932ToUtf16(FieldText(form.header.block2Sender));
  values.texts[kWarnRecipient] = platform::Cp932ToUtf16(FieldText(form.header.block2Recipient));
  values.texts[kWarnCc] = platform::Cp932ToUtf16(form.blocks[1].cc);
  values.texts[kWarnBcc] = platform::Cp932ToUtf16(form.blocks[1].bcc);
}

ControlStates ResourceWarningStates(const DialogValues& values) {
  ControlStates states;
  const bool check = values.Checked(kWarnCheck);
  SetEnabled(states, {kWarnLevels, kWarnMail}, check);
  const bool levels = check && values.Checked(kWarnLevels);
  SetEnabled(states, {kWarnCpu, kWarnMemory, kWarnStorage, kWarnProcesses}, levels);
  for (int id = kWarnLabelFirst; id <= kWarnLabelLast; ++id) states.enabled[id] = levels;
  const bool mail = check && values.Checked(kWarnMail);
  SetEnabled(states, {kWarnCustomMail}, mail);
  SetEnabled(states, {kWarnSender, kWarnRecipient, kWarnCc, kWarnBcc, kWarnMailText},
             mail && values.Checked(kWarnCustomMail));
  return states;
}

std::optional<DialogRefusal> ResourceWarningApply(DeviceSettingsForm& form,
                                                  const DialogValues& values) {
  const bool check = values.Checked(kWarnCheck);
  const bool mail = values.Checked(kWarnMail);
  const bool custom = values.Checked(kWarnCustomMail);
  if (check && mail && custom) {
    if (auto refusal = MailAddressesCheck(values, kWarnSender, kWarnRecipient,
                                          FieldText(form.header.block2Sender),
                                          FieldText(form.header.block2Recipient))) {
      return refusal;
    }
  }

  DeviceNameRecord& image = form.image;
  form.header.blocks &= static_cast<uint8_t>(~kMailBlock2);
  image.hostResourceFlags = kCollectBit;
  image.mailOnResource = 0;
  image.warnCpuPercent = 75;
  image.warnMemoryPercent = 75;
  image.warnStoragePercent = 90;
  image.warnProcesses = 100;
  ClearAddresses(form);
  if (!check || !mail || !custom) {
    form.blocks[1].title.clear();
    form.blocks[1].body.clear();
  }
  if (!check) return std::nullopt;

  if (values.Checked(kWarnLevels)) {
    image.hostResourceFlags |= kLevelsBit;
    // A level typed with a sign keeps its preset: "-5" would wrap to a level no host reaches.
    auto level = [&](int control, int digits, int preset) {
      const int32_t value = ParseDecimalW(values.Text(control).c_str(), digits);
      return value < 0 ? preset : value;
    };
    image.warnCpuPercent =
        static_cast<uint8_t>(level(kWarnCpu, kWarnPercentLimit, image.warnCpuPercent));
    image.warnMemoryPercent =
        static_cast<uint8_t>(level(kWarnMemory, kWarnPercentLimit, image.warnMemoryPercent));
    image.warnStoragePercent =
        static_cast<uint8_t>(level(kWarnStorage, kWarnPercentLimit, image.warnStoragePercent));
    image.warnProcesses =
        static_cast<uint16_t>(level(kWarnProcesses, kWarnProcessLimit, image.warnProcesses));
  }
  if (mail) {
    if (custom) {
      form.header.blocks |= kMailBlock2;
      SetFieldText(form.header.block2Sender, MailAddressText(values.Text(kWarnSender)));
      SetFieldText(form.header.block2Recipient, MailAddressText(values.Text(kWarnRecipient)));
      form.blocks[1].cc = MailFieldText(values.Text(kWarnCc), kMailCopyStoredBytes);
      form.blocks[1].bcc = MailFieldText(values.Text(kWarnBcc), kMailCopyStoredBytes);
    }
    image.mailOnResource = 1;
  }
  image.hostResourceFlags |= kCheckBit;
  return std::nullopt;
}

}  // namespace kestrin
