#include "manager/views/scan_detail.h"

#include "common/stored_data.h"
#include "common/win_format.h"
#include "manager/views/history_list.h"
#include "manager/views/hub_history.h"
#include "manager/views/list_texts.h"
#include "manager/views/name_lookups.h"
#include "manager/views/scan_report_read.h"
#include "manager/views/switch_list.h"

namespace kestrin {
namespace {

ScanReportVisit Finder(uint32_t scanId, bool& found, std::vector<ScanReportHubEntry>& hubs) {
  return [scanId, &found, &hubs](const ScanReportRecordView& record) {
    if (record.head.searchStart != scanId) return true;
    found = record.head.cancelled == 0;
    hubs.assign(record.hubs.begin(), record.hubs.end());
    return false;
  };
}

}  // namespace

bool ScanDetailFind(std::span<const uint8_t> report, uint32_t scanId,
                    std::vector<ScanReportHubEntry>& hubs) {
  bool found = false;
  hubs.clear();
  ScanReportParse(report, Finder(scanId, found, hubs));
  return found;
}

ScanDetailRow ScanDetailRowOf(const ScanReportHubEntry& hub, const ScanDetailSources& sources) {
  ScanDetailRow row;
  const bool newDevices = hub.newDeviceSeen != 0;
  row.item = hub.switchNumber | (newDevices ? kScanDetailNewDevices : 0);
  row.iconId = newDevices ? kIconNewDevices : kIconNoNewDevices;
  auto& texts = row.texts;
  texts[kScanDetailColumnGroup] =
      u" " + ListText(GroupNameById(sources.record, sources.projectFolder, hub.groupId));
  texts[kScanDetailColumnName] = ListText(
      SwitchNameById(sources.record, sources.projectFolder, hub.groupId, hub.switchNumber));
  texts[kScanDetailColumnState] = HubStateText(hub.recognised);
  texts[kScanDetailColumnAddress] = AddressText(hub.address);
  texts[kScanDetailColumnMac] = HubMacText(hub.bridgeMac);
  texts[kScanDetailColumnVendor] = HubText(
      SwitchVendorText(sources.switches, sources.installFolder, hub.switchNumber, hub.bridgeMac));
  texts[kScanDetailColumnModel] = HubText(SwitchModelText(sources.switches, hub.switchNumber));
  texts[kScanDetailColumnPorts] = FormatWindows(u"%d", hub.interfaces);
  texts[kScanDetailColumnLinked] = FormatWindows(u"%d", hub.newDevices);
  texts[kScanDetailColumnConfirmed] = DeviceCountText(hub.aliveDevices);
  return row;
}

std::vector<ScanDetailRow> ScanDetailLoad(const std::u16string& logFolder, uint32_t scanId,
                                          const ScanDetailSources& sources) {
  StampRecordW start{};
  if (SecondsToStampW(&start, scanId, kStampBaseYear) != 0) return {};
  bool found = false;
  std::vector<ScanReportHubEntry> hubs;
  ScanReportForEach(ScanFilePath(logFolder, start.year, start.month, kScanReportSuffix),
                    Finder(scanId, found, hubs));
  std::vector<ScanDetailRow> rows;
  if (!found) return rows;
  for (const ScanReportHubEntry& hub : hubs) rows.push_back(ScanDetailRowOf(hub, sources));
  return rows;
}

}  // namespace kestrin
