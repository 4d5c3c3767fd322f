#include <string>

#include "common/engine_files.h"
#include "common/settings_files.h"
#include "manager/portmap/port_map_data.h"

namespace kestrin {

uint32_t SwitchKeyFromAddress(const uint8_t (&address)[4]) {
  return (static_cast<uint32_t>(address[0]) << 24) | (static_cast<uint32_t>(address[1]) << 16) |
         (static_cast<uint32_t>(address[2]) << 8) | address[3];
}

std::u16string HubFilePath(const std::u16string& devsFolder, uint32_t key, const char* suffix) {
  return SettingsFilePath(PathArg(devsFolder), SwitchFileName(key, suffix));
}

void LoadSwitchDescriptor(const ControlRecord& record, const std::u16string& projectFolder,
                          int switchId, PortMapDescriptor& descriptor) {
  descriptor = PortMapDescriptor{};
  if (!SwitchStatusRowLoad(record, projectFolder, switchId, descriptor.row)) return;
  SwitchEntry& entry = descriptor.row.entry;
  // The status row keeps only whether there is an address at 28; the port map names files by it.
  entry.key = SwitchKeyFromAddress(entry.address);
  descriptor.overTemperature = (entry.healthAlertCopy & kHealthTemperature) != 0;
  descriptor.overCpu = (entry.healthAlertCopy & kHealthCpu) != 0;
  descriptor.overMemory = (entry.healthAlertCopy & kHealthMemory) != 0;
}

}  // namespace kestrin
