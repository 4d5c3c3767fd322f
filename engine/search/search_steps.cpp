#include "engine/search/search_steps.h"

#include <algorithm>
#include <cstring>

#include "common/scan_log_record.h"
#include "common/sjis_text.h"
#include "common/text_field.h"
#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"

namespace kestrin {
namespace {

// Device types that the phases leave alone.
constexpr uint8_t kTypePrinter = 14;
constexpr uint8_t kTypeNetworkHardware = 15;
constexpr uint8_t kTypeUps = 16;

// The service slot of telnet, and the selection marks the search sets.
constexpr int kTelnetSlot = 1;
constexpr int kMarkSnmpPoll = 3;    // the fourth mark
constexpr int kMarkUnixBanner = 4;  // the fifth mark
constexpr uint16_t kAliveUnknown = 0xFFFF;

bool HubOwnEntry(const DeviceEntry& device) { return (device.flags & kDeviceExcluded) != 0; }

}  // namespace

void SearchHubsReset() {
  for (int i = 0; i < SwitchCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    SwitchEntry& hub = SwitchTable[at];
    hub.snmpRetries = std::max<uint16_t>(hub.snmpRetries, 1);
    hub.snmpTimeout = std::max<uint16_t>(hub.snmpTimeout, kSwitchMinTimeout);
    // The highest deltas of the last search become the previous ones (fields of a packed
    // record: assigned one by one, never bound to references).
    hub.inOctetsPrevious = hub.inOctetsCurrent;
    hub.inOctetsCurrent = 0;
    hub.outOctetsPrevious = hub.outOctetsCurrent;
    hub.outOctetsCurrent = 0;
    hub.inDiscardsPrevious = hub.inDiscardsCurrent;
    hub.inDiscardsCurrent = 0;
    hub.inErrorsPrevious = hub.inErrorsCurrent;
    hub.inErrorsCurrent = 0;
    hub.inUnknownPrevious = hub.inUnknownCurrent;
    hub.inUnknownCurrent = 0;
    hub.outDiscardsPrevious = hub.outDiscardsCurrent;
    hub.outDiscardsCurrent = 0;
    hub.outErrorsPrevious = hub.outErrorsCurrent;
    hub.outErrorsCurrent = 0;
    hub.aliveDevices = kAliveUnknown;
    hub.nextHopNet = 0;
    hub.hubGatewayNet = 0;
    std::memset(hub.searchWords88, 0, sizeof hub.searchWords88);
    std::memset(hub.searchWords208, 0, sizeof hub.searchWords208);
    hub.answeredDescription = 0;
    hub.recognised = 0;
    hub.snmpRequestState = 0;
    hub.snmpRequestId = 0;
    SnmpRequestRenew(SwitchRequests[at]);
    SwitchPolls[at].unfinished = false;
    hub.healthAlerts = 0;
    hub.trafficAlerts = 0;
    hub.healthAlertCopy = 0;
    hub.trafficAlertCopy = 0;
    hub.newDeviceSeen = 0;
    SwitchTextTable[at].model[0] = '\0';
    SwitchTextTable[at].vendor[0] = '\0';
    std::memset(hub.busiestPort, 0, sizeof hub.busiestPort);
  }
}

void StoredPingAnswersCopy() {
  if (EngineSettings.arpConsistencyCheck != kOptionOn || StoredPingList.empty()) return;
  for (PingListEntry& entry : StoredPingList) {
    if (entry.sent != kPingSent) continue;
    for (int d = 0; d < DeviceCount; ++d) {
      DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
      if (device.addressNet != entry.addressNet || (device.flags & kDeviceExcluded) != 0) continue;
      if (entry.answer == kIcmpAnswered) {
        device.alive = 1;
        device.foundBy |= kFoundAnswered;
      }
      ProbeSentMark(device, kProbeIcmp) = 1;
      ProbeAnswerMark(device, kProbeIcmp) = entry.answer;
      entry.sent = kPingTaken;
      break;
    }
  }
}

void DeviceSearchTimesSet(uint32_t startTime) {
  for (int d = 0; d < DeviceCount; ++d) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    device.searchTime = startTime;
    device.firstSeen = startTime;
    device.lastSeen = startTime;
    device.deviceId = static_cast<uint32_t>(d) + startTime + kDeviceIdBase;
  }
}

void HubAlertSummary(uint8_t* summary, uint8_t* mailSummary) {
  *summary = 0;
  *mailSummary = 0;
  for (int i = 0; i < SwitchCount; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.recognised != 1) continue;
    const struct {
      uint8_t monitor;
      uint8_t alerts;
      uint8_t summaryBit;
    } kinds[] = {
        {kMonitorHealth,
         static_cast<uint8_t>(hub.healthAlerts & (kHealthTemperature | kHealthCpu | kHealthMemory)),
         kSummaryHealthAlert},
        {kMonitorTraffic, static_cast<uint8_t>(hub.trafficAlerts & 0x3F), kSummaryTrafficAlert},
    };
    for (const auto& kind : kinds) {
      if ((hub.monitoringOn & kind.monitor) == 0 || kind.alerts == 0) continue;
      *summary |= kind.summaryBit;
      if ((hub.mailOn & kind.monitor) != 0) *mailSummary |= kind.summaryBit;
    }
  }
}

int UnixBannerMark() {
  int marked = 0;
  for (int d = 0; d < DeviceCount; ++d) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    const bool eligible = !HubOwnEntry(device) && device.type != kTypePrinter &&
                          device.type != kTypeUps && device.tcpResults[kTelnetSlot] == 1;
    device.selectionMarks[kMarkUnixBanner] = eligible ? 1 : 0;
    marked += eligible ? 1 : 0;
  }
  return marked;
}

int HostResourceMark() {
  int marked = 0;
  for (int d = 0; d < DeviceCount; ++d) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    const bool eligible = !HubOwnEntry(device) && device.type != kTypePrinter &&
                          device.type != kTypeUps && device.type != kTypeNetworkHardware &&
                          ProbeAnswerMark(device, kProbeSnmp) == 1;
    device.selectionMarks[kMarkSnmpPoll] = eligible ? 1 : 0;
    marked += eligible ? 1 : 0;
  }
  return marked;
}

size_t OsTextLengthFromModel(std::string_view model) {
  constexpr size_t kMax = sizeof(DeviceEntry::osText) - 1;  // 31
  if (model.size() <= kMax) return model.size();
  const size_t doubleBlank = model.find("  ");
  if (doubleBlank != std::string_view::npos && doubleBlank < kMax) return doubleBlank;
  const size_t blank = model.substr(0, kMax).rfind(' ');
  if (blank != std::string_view::npos) return blank;
  return SjisTruncate(model, kMax);
}

void HubAliveCountsAndModelTexts() {
  for (int i = 0; i < SwitchCount; ++i) {
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    const std::string_view model = FieldText(SwitchTextTable[static_cast<size_t>(i)].model);
    uint32_t alive = 0;
    for (int d = 0; d < DeviceCount; ++d) {
      DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
      if (device.switchNumber != hub.switchNumber) continue;
      if (HubOwnEntry(device)) {
        if (!model.empty() && std::memcmp(device.mac, hub.bridgeMac, 6) == 0) {
          const size_t os = OsTextLengthFromModel(model);
          std::memset(device.osText, 0, sizeof device.osText);
          std::memcpy(device.osText, model.data(), os);
          const size_t description = SjisTruncate(model, sizeof device.texts.systemDescription - 1);
          std::memset(device.texts.systemDescription, 0, sizeof device.texts.systemDescription);
          std::memcpy(device.texts.systemDescription, model.data(), description);
        }
        continue;
      }
      if (device.portCount == 1 && device.alive == 1) ++alive;
    }
    if (hub.recognised == 1) hub.aliveDevices = static_cast<uint16_t>(std::min(alive, 0xFFFEu));
  }
}

}  // namespace kestrin
