#include "engine/search/monitor_files.h"

#include <cstring>
#include <memory>

#include "common/lib_error.h"
#include "common/record_file.h"

namespace kestrin {

MonitorSettingsState MonitorSettingsRead(const PathArg& path, MonitorSettings& settings) {
  settings = MonitorSettings{};
  auto buffer = std::make_unique<char[]>(kDeviceMailMaxFile);
  const int rc = RecordFileRead(path, kWholeFile, 1, buffer.get(), kDeviceMailMaxFile, nullptr);
  if (rc == kLibBadArgument) return kMonitorSettingsDamaged;  // larger than the limit
  if (rc < 0) return kMonitorSettingsMissing;
  DeviceMailSettings parsed{};
  if (DeviceMailSettingsParse(buffer.get(), static_cast<size_t>(rc), parsed) != kLibSuccess) {
    return kMonitorSettingsDamaged;
  }
  if (parsed.header.present == 0 || parsed.header.deviceId == 0) return kMonitorSettingsOff;
  settings.bytes.assign(buffer.get(), static_cast<size_t>(rc));
  settings.header = parsed.header;
  return kMonitorSettingsOn;
}

bool IsMonitorSettingsName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 != 3) return false;
  const std::string_view ext = name.substr(dot + 1);
  return (ext[0] == 's' || ext[0] == 'S') && (ext[1] == 'r' || ext[1] == 'R') &&
         (ext[2] == 'v' || ext[2] == 'V');
}

}  // namespace kestrin
