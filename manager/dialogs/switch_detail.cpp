#include "manager/dialogs/switch_detail.h"

#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/list_texts.h"

namespace kestrin {
namespace {

// A health value the hub reported: 1..99; anything else (none, or what could not be read) shows
// as not there.
std::u16string HealthText(uint8_t value, const char16_t* format) {
  return value >= 1 && value <= 99 ? FormatWindows(format, value) : std::u16string(kDetailNoText);
}

}  // namespace

SwitchDetail SwitchDetailFill(const SwitchStatusRow& row, uint32_t engineStatus,
                              const std::u16string& applicationLogFolder) {
  const SwitchEntry& entry = row.entry;
  SwitchDetail detail;
  ControlTexts& texts = detail.texts;
  texts[kSwitchGroupName] = DetailText(row.groupName);
  texts[kSwitchName] = DetailText(FieldText(entry.name));
  texts[kSwitchUnused] = kDetailNoText;
  texts[kSwitchAddress] = AddressText(entry.address);
  texts[kSwitchMac] = MacText(entry.bridgeMac);
  texts[kSwitchModel] = DetailText(row.model);
  texts[kSwitchVendor] = DetailText(row.vendor);
  texts[kSwitchAccessPorts] = FormatWindows(u"%d", entry.accessPorts);
  // The interfaces that are not access ports; negative when a hub reports fewer interfaces.
  texts[kSwitchVirtualPorts] = FormatWindows(
      u"%d", static_cast<int>(entry.interfaces) - static_cast<int>(entry.accessPorts));
  texts[kSwitchArpEntries] = FormatWindows(u"%d", entry.forwardingEntries);
  texts[kSwitchLinksWithRepeats] = FormatWindows(u"%d", entry.macPortPairs);
  texts[kSwitchLinks] = FormatWindows(u"%d", entry.newDevices);
  texts[kSwitchConnections] = FormatWindows(u"%d", entry.aliveDevices);
  texts[kSwitchTemperature] = HealthText(entry.temperature, u"%d °C");
  texts[kSwitchCpu] = HealthText(entry.cpuPercent, u"%d %%");
  texts[kSwitchMemory] = HealthText(entry.memoryPercent, u"%d %%");
  texts[kSwitchReadCommunity] = DetailCommunityText(FieldText(entry.readCommunity));
  texts[kSwitchWriteCommunity] = DetailCommunityText(FieldText(entry.writeCommunity));
  texts[kSwitchFirstDetected] = DetailTimeText(entry.firstDetected);
  texts[kSwitchLastUpdated] = DetailTimeText(entry.lastUpdated);
  texts[kSwitchEngineState] = EngineStateText(engineStatus);
  texts[kSwitchLastSearch] = LastSearchText(applicationLogFolder);
  detail.temperatureWarning = (entry.healthAlertCopy & kHealthTemperature) != 0;
  detail.cpuWarning = (entry.healthAlertCopy & kHealthCpu) != 0;
  detail.memoryWarning = (entry.healthAlertCopy & kHealthMemory) != 0;
  return detail;
}

}  // namespace kestrin
