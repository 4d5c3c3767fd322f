#include "engine/report/scan_report.h"

#include <algorithm>
#include <cstring>

#include "common/path_arg.h"
#include "common/record_file.h"
#include "common/scan_report_record.h"
#include "common/stamp.h"
#include "engine/core/data_writes.h"
#include "engine/core/search_counters.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"

namespace kestrin {
namespace {

ScanReportHubEntry EntryOf(const SwitchEntry& hub) {
  ScanReportHubEntry entry{};
  entry.groupId = hub.groupId;
  entry.switchNumber = hub.switchNumber;
  std::memcpy(entry.address, hub.address, sizeof entry.address);
  std::memcpy(entry.bridgeMac, hub.bridgeMac, sizeof entry.bridgeMac);
  entry.recognised = hub.recognised == 1 ? kScanReportHubRecognised : kScanReportHubNotRecognised;
  entry.newDeviceSeen = hub.newDeviceSeen;
  entry.macPortPairs = hub.macPortPairs;
  entry.newDevices = hub.newDevices;
  entry.aliveDevices = hub.aliveDevices;
  entry.accessPorts = static_cast<uint8_t>(hub.accessPorts & 0xFF);
  entry.interfaces = static_cast<uint8_t>(hub.interfaces & 0xFF);
  return entry;
}

template <typename T>
void Append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

std::string ScanReportBytes(uint32_t searchStart, uint32_t searchEnd, int mode,
                            uint8_t alertSummary, uint8_t mailAlertSummary) {
  const bool cancelled = SearchAbort.load() != 0;
  const int hubs = std::min(SwitchCount, kSwitchTableCapacity);
  ScanReportHead head{};
  head.searchStart = searchStart;
  head.registeredHubs = static_cast<uint16_t>(hubs);
  head.searchStartCopy = searchStart;
  head.searchEnd = searchEnd;
  head.cancelled = cancelled ? kScanReportCancelled : 0;
  head.manual = mode == kScanModeManual ? kScanReportManual : kScanReportTimer;
  head.newDevices = SearchCounts.newDevices != 0 ? 1 : 0;
  head.alerts = alertSummary;
  head.mailAlerts = mailAlertSummary;
  if (!cancelled) {
    head.failedPhases = static_cast<uint8_t>(SearchFailedPhases);
    for (int i = 0; i < hubs; ++i) {
      if (SwitchTable[static_cast<size_t>(i)].recognised == 1) ++head.answeredHubs;
    }
  }

  std::string out;
  out.reserve(sizeof head + static_cast<size_t>(hubs) * sizeof(ScanReportHubEntry) + 2);
  Append(out, head);
  if (!cancelled) {
    for (int i = 0; i < hubs; ++i) Append(out, EntryOf(SwitchTable[static_cast<size_t>(i)]));
  }
  out.append("\r\n");
  return out;
}

int ScanReportAppend(uint32_t searchStart, int mode, std::u16string_view reportPath,
                     uint8_t alertSummary, uint8_t mailAlertSummary) {
  const std::string bytes =
      ScanReportBytes(searchStart, StampNowSeconds(), mode, alertSummary, mailAlertSummary);
  uint32_t error = 0;
  const int written =
      RecordFileWrite(PathArg(reportPath), static_cast<uint32_t>(bytes.size()) | kByteUnits,
                      kRecordAppendBytes, bytes.data(), &error);
  if (!reportPath.empty()) DataWriteChecked(written, error, reportPath, StoredFile::kReport);
  return written;
}

}  // namespace kestrin
