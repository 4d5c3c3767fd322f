#pragma once
// The two files a server monitor reads for its device, both in the Devs folder and named by the
// device's MAC: "<MAC>.mail.srv", the monitoring and mail settings the manager writes (common/
// mail_settings.h), and "<MAC>.name.dev", the device's name record with its monitoring flags,
// service ports, intervals and thresholds (common/device_name_record.h).
//
// Both are outside input: any member of the shared group may write them. The settings file is
// read whole (it holds at most 10,240 bytes) and taken only when every length in it stays inside
// the bytes read, so that the mail routines that take its blocks never read past them.

#include <cstdint>
#include <string>

#include "common/mail_settings.h"
#include "common/path_arg.h"

namespace kestrin {

// A settings file as read.
struct MonitorSettings {
  std::string bytes;  // the whole file
  DeviceMailHeader header{};
};

// Why a settings file gives no monitor.
enum MonitorSettingsState : int {
  kMonitorSettingsOn = 0,   // present, switched on, with a device id
  kMonitorSettingsMissing,  // no file at the name (or none that may be read)
  kMonitorSettingsOff,      // switched off (first byte 0), or no device id
  kMonitorSettingsDamaged,  // larger than 10,240 bytes, or a length reaching past its bytes
};

// Reads and judges the settings file at `path`. `settings` holds the bytes only when the result
// is kMonitorSettingsOn.
MonitorSettingsState MonitorSettingsRead(const PathArg& path, MonitorSettings& settings);

// Whether a name in the Devs folder is a settings file by its name: its last extension is
// three characters, "srv" in any case.
bool IsMonitorSettingsName(std::string_view name);

}  // namespace kestrin
