#include "manager/dialogs/switch_detail.h"

#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/views/list_texts.h"
#include "manager/views/switch_list.h"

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
  texts[kHubDetailGroupName] = DetailText(row.groupName);
  texts[kHubDetailName] = DetailText(FieldText(entry.name));
  texts[kHubDetailUnused] = kDetailNoText;
  texts[kHubDetailAddress] = AddressText(entry.address);
  texts[kHubDetailMac] = HubMacText(entry.bridgeMac);
  texts[kHubDetailModel] = HubText(row.model);
  texts[kHubDetailVendor] = HubText(row.vendor);
  texts[kHubDetailAccessPorts] = FormatWindows(u"%d", entry.accessPorts);
  // The interfaces that are not access ports; negative when a hub reports fewer interfaces.
  texts[kHubDetailVirtualPorts] = FormatWindows(
      u"%d", static_cast<int>(entry.interfaces) - static_cast<int>(entry.accessPorts));
  texts[kHubDetailArpEntries] = FormatWindows(u"%d", entry.forwardingEntries);
  texts[kHubDetailLinksWithRepeats] = FormatWindows(u"%d", entry.macPortPairs);
  texts[kHubDetailLinks] = FormatWindows(u"%d", entry.newDevices);
  texts[kHubDetailConnections] = FormatWindows(u"%d", entry.aliveDevices);
  texts[kHubDetailTemperature] = HealthText(entry.temperature, u"%d °C");
  texts[kHubDetailCpu] = HealthText(entry.cpuPercent, u"%d %%");
  texts[kHubDetailMemory] = HealthText(entry.memoryPercent, u"%d %%");
  texts[kHubDetailReadCommunity] = DetailCommunityText(FieldText(entry.readCommunity));
  texts[kHubDetailWriteCommunity] = DetailCommunityText(FieldText(entry.writeCommunity));
  texts[kHubDetailFirstDetected] = DetailTimeText(entry.firstDetected);
  texts[kHubDetailLastUpdated] = DetailTimeText(entry.lastUpdated);
  texts[kHubDetailEngineState] = EngineStateText(engineStatus);
  texts[kHubDetailLastSearch] = LastSearchText(applicationLogFolder);
  detail.temperatureWarning = (entry.healthAlertCopy & kHealthTemperature) != 0;
  detail.cpuWarning = (entry.healthAlertCopy & kHealthCpu) != 0;
  detail.memoryWarning = (entry.healthAlertCopy & kHealthMemory) != 0;
  return detail;
}

}  // namespace kestrin
