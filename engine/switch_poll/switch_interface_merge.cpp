#include "engine/switch_poll/switch_interface_merge.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "engine/switch_poll/switch_poll_tables.h"

namespace kestrin {
namespace {

const BridgePortEntry* RowOfInterface(uint32_t ifIndex) {
  for (const BridgePortEntry& row : HubBridgeRows()) {
    if (row.ifIndex == ifIndex) return &row;
  }
  return nullptr;
}

bool IsBridgePort(uint32_t port) {
  for (const BridgePortEntry& row : HubBridgeRows()) {
    if (row.bridgePort != kNoBridgePort && row.bridgePort == port) return true;
  }
  return false;
}

// The traffic record that held this interface before the poll, or -1. An index the file had to
// write as 65,535 is matched with such records in file order.
int HeldRecord(uint32_t ifIndex) {
  SwitchPollTables& t = PollTables;
  const uint32_t held = ifIndex >= kFreePort ? kWideIfIndex : ifIndex;
  for (int j = 0; j < kTrafficRecordCount; ++j) {
    if (t.trafficIfIndex[j] == held && t.traffic[j].seen == kPortUnseen) return j;
  }
  return -1;
}

void FreeRecord(int j) {
  PollTables.traffic[j].ifIndex = kFreePort;
  PollTables.trafficIfIndex[j] = kNoIfIndex;
}

// A record that a new interface takes starts afresh: the counters of a port that went away are no
// base for its deltas, and its exclusion was the manager's choice for that other port.
void TakeRecord(int j, const InterfaceRecord& record) {
  TrafficPortRecord& traffic = PollTables.traffic[j];
  traffic = TrafficPortRecord{};
  traffic.ifIndex = IfIndexField(record.ifIndex);
  traffic.bridgePort = record.bridgePort;
  traffic.seen = kPortNew;
  PollTables.trafficIfIndex[j] = record.ifIndex;
}

}  // namespace

bool HubHasBridgePortMap() {
  for (const BridgePortEntry& row : HubBridgeRows()) {
    if (row.bridgePort != kNoBridgePort && row.ifIndex != 0) return true;
  }
  return false;
}

void TrafficTableLoad(std::span<const TrafficPortRecord> fileRecords) {
  SwitchPollTables& t = PollTables;
  for (int j = 0; j < kTrafficRecordCount; ++j) {
    TrafficPortRecord& r = t.traffic[j];
    if (j < static_cast<int>(fileRecords.size())) {
      r = fileRecords[j];
    } else {
      r = TrafficPortRecord{};
      r.ifIndex = kFreePort;
      r.bridgePort = kNoBridgePort;
    }
    if (r.ifIndex != kFreePort) {
      t.trafficIfIndex[j] = r.ifIndex;
    } else {
      // A port the file wrote as 65,535 is told from a free record by its seen mark.
      t.trafficIfIndex[j] = r.seen != kPortUnseen ? kWideIfIndex : kNoIfIndex;
    }
    r.seen = kPortUnseen;
    r.receiveAlerts = 0;
    r.sendAlerts = 0;
  }
}

void SwitchInterfacesMerge() {
  SwitchPollTables& t = PollTables;
  const std::span<InterfaceRecord> records = HubInterfaces();

  const bool mapped = HubHasBridgePortMap();
  for (InterfaceRecord& r : records) {
    if (const BridgePortEntry* row = RowOfInterface(r.ifIndex)) r.bridgePort = row->bridgePort;
    if (!mapped && r.bridgePort == kNoBridgePort && IsBridgePort(r.ifIndex)) {
      r.bridgePort = static_cast<uint16_t>(r.ifIndex);
    }
  }

  // Interfaces the table knew keep their records; records of interfaces that went away are freed
  // before new interfaces look for a free one, so that every interface finds a place.
  std::array<bool, kInterfacesPerHub> placed{};
  for (size_t i = 0; i < records.size(); ++i) {
    const int j = HeldRecord(records[i].ifIndex);
    if (j < 0) continue;
    t.traffic[j].bridgePort = records[i].bridgePort;
    t.traffic[j].seen = kPortKnown;
    t.trafficIfIndex[j] = records[i].ifIndex;
    placed[i] = true;
  }
  for (int j = 0; j < kTrafficRecordCount; ++j) {
    if (t.traffic[j].seen == kPortUnseen) FreeRecord(j);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (placed[i]) continue;
    for (int j = 0; j < kTrafficRecordCount; ++j) {
      if (t.traffic[j].seen == kPortUnseen) {
        TakeRecord(j, records[i]);
        break;
      }
    }
  }

  // Both tables ascend by ifIndex, free records last, so that place i of each is one interface.
  std::array<int, kTrafficRecordCount> order{};
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return t.trafficIfIndex[a] < t.trafficIfIndex[b]; });
  const auto traffic = t.traffic;
  const auto ifIndexes = t.trafficIfIndex;
  for (int j = 0; j < kTrafficRecordCount; ++j) {
    t.traffic[j] = traffic[order[j]];
    t.trafficIfIndex[j] = ifIndexes[order[j]];
  }
  std::stable_sort(
      records.begin(), records.end(),
      [](const InterfaceRecord& a, const InterfaceRecord& b) { return a.ifIndex < b.ifIndex; });

  for (InterfaceRecord& r : records) {
    r.portName = " ";
    r.hasIfName = false;
    const BridgePortEntry* row = RowOfInterface(r.ifIndex);
    if (row != nullptr && !row->name.empty()) {
      r.portName = row->name;
      r.hasIfName = true;
    }
  }
}

}  // namespace kestrin
