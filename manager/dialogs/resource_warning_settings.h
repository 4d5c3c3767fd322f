#pragma once
// The resource warning dialog's core: the levels of CPU, memory and storage use and of running
// processes above which the engine's monitor warns about a host, and the mail it sends then
// (block 2 of the device's mail settings). It works on the device settings dialog's working copy
// (manager/dialogs/device_settings.h).

#include <optional>

#include "common/control_record.h"
#include "manager/dialogs/device_settings.h"

namespace kestrin {

enum ResourceWarningControl : int {
  kWarnCheck = 1101,
  kWarnLevels = 1102,
  kWarnCpu = 1103,
  kWarnMemory = 1104,
  kWarnStorage = 1105,
  kWarnProcesses = 1106,
  kWarnMail = 1107,
  kWarnCustomMail = 1108,
  kWarnSender = 1109,
  kWarnRecipient = 1110,
  kWarnCc = 1111,
  kWarnBcc = 1112,
  kWarnMailText = 1113,   // button: the mail text dialog for block 2
  kWarnLabelFirst = 561,  // the level labels 561..567
  kWarnLabelLast = 567,
};
inline constexpr int kWarnPercentLimit = 2;
inline constexpr int kWarnProcessLimit = 3;

// Levels of the device that are 0 take the site's.
void ResourceWarningOpen(DeviceSettingsForm& form, const ControlRecord& site, DialogValues& values);
ControlStates ResourceWarningStates(const DialogValues& values);
std::optional<DialogRefusal> ResourceWarningApply(DeviceSettingsForm& form,
                                                  const DialogValues& values);

}  // namespace kestrin
