// The parsers of the interface table: the interfaces' names, the hub's interface count, the
// interface records with their descriptive columns, and the traffic counters with their deltas,
// alerts and busiest ports.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/snmp/snmp_values.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_queries.h"

namespace kestrin::detail {
namespace {

using platform::SnmpOid;
using platform::SnmpVarBind;

// Interface indexes run 1..2^31-1.
constexpr uint32_t kMaxIfIndex = 0x7FFFFFFFu;

// One counter column: where its value lies in a CounterBlock, how it weighs in the alerts, and
// which of the hub's busiest ports it keeps.
struct CounterColumn {
  uint32_t code;
  size_t offset;
  bool wide;           // a 64-bit field
  uint8_t hubBit;      // the hub's traffic item and alert bit; 0 = no alert
  bool receive;        // the record's receive (else send) alert word
  uint16_t recordBit;  // kPortAlert* bit of the record
  int busiest;         // BusiestCounter, or -1
};

constexpr CounterColumn kCounterColumns[] = {
    {kQueryInOctets, offsetof(CounterBlock, inOctets), true, kTrafficInOctets, true,
     kPortAlertOctets, kBusiestInOctets},
    {kQueryInUcastPkts, offsetof(CounterBlock, inUcastPkts), true, 0, true, 0, -1},
    {kQueryInNUcastPkts, offsetof(CounterBlock, inNUcastPkts), true, 0, true, 0, -1},
    {kQueryInDiscards, offsetof(CounterBlock, inDiscards), false, kTrafficInDiscards, true,
     kPortAlertDiscards, kBusiestInDiscards},
    {kQueryInErrors, offsetof(CounterBlock, inErrors), false, kTrafficInErrors, true,
     kPortAlertErrors, kBusiestInErrors},
    {kQueryInUnknownProtos, offsetof(CounterBlock, inUnknownProtos), false, 0, true, 0,
     kBusiestInUnknownProtocols},
    {kQueryOutOctets, offsetof(CounterBlock, outOctets), true, kTrafficOutOctets, false,
     kPortAlertOctets, kBusiestOutOctets},
    {kQueryOutUcastPkts, offsetof(CounterBlock, outUcastPkts), true, 0, false, 0, -1},
    {kQueryOutNUcastPkts, offsetof(CounterBlock, outNUcastPkts), true, 0, false, 0, -1},
    {kQueryOutDiscards, offsetof(CounterBlock, outDiscards), false, kTrafficOutDiscards, false,
     kPortAlertDiscards, kBusiestOutDiscards},
    {kQueryOutErrors, offsetof(CounterBlock, outErrors), false, kTrafficOutErrors, false,
     kPortAlertErrors, kBusiestOutErrors},
};

const CounterColumn* CounterColumnOf(uint32_t code) {
  for (const CounterColumn& c : kCounterColumns) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

uint64_t FieldGet(const CounterBlock& block, const CounterColumn& c) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block) + c.offset;
  if (c.wide) {
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

void FieldSet(CounterBlock& block, const CounterColumn& c, uint64_t value) {
  auto* bytes = reinterpret_cast<uint8_t*>(&block) + c.offset;
  if (c.wide) {
    std::memcpy(bytes, &value, 8);
  } else {
    const auto narrow = static_cast<uint32_t>(value);
    std::memcpy(bytes, &narrow, 4);
  }
}

uint64_t ThresholdOf(const SwitchEntry& hub, uint8_t hubBit) {
  switch (hubBit) {
    case kTrafficInOctets:
      return hub.inOctetsThresholdBytes;
    case kTrafficOutOctets:
      return hub.outOctetsThresholdBytes;
    case kTrafficInDiscards:
      return hub.inDiscardsThreshold;
    case kTrafficOutDiscards:
      return hub.outDiscardsThreshold;
    case kTrafficInErrors:
      return hub.inErrorsThreshold;
    case kTrafficOutErrors:
      return hub.outErrorsThreshold;
    default:
      return 0;
  }
}

// The hub's highest delta of a counter in this poll.
uint64_t BusiestGet(const SwitchEntry& hub, int counter) {
  switch (counter) {
    case kBusiestInOctets:
      return hub.inOctetsCurrent;
    case kBusiestInDiscards:
      return hub.inDiscardsCurrent;
    case kBusiestInErrors:
      return hub.inErrorsCurrent;
    case kBusiestInUnknownProtocols:
      return hub.inUnknownCurrent;
    case kBusiestOutOctets:
      return hub.outOctetsCurrent;
    case kBusiestOutDiscards:
      return hub.outDiscardsCurrent;
    default:
      return hub.outErrorsCurrent;
  }
}

void BusiestSet(SwitchEntry& hub, int counter, uint64_t delta) {
  const auto narrow = static_cast<uint32_t>(delta);
  switch (counter) {
    case kBusiestInOctets:
      hub.inOctetsCurrent = delta;
      break;
    case kBusiestInDiscards:
      hub.inDiscardsCurrent = narrow;
      break;
    case kBusiestInErrors:
      hub.inErrorsCurrent = narrow;
      break;
    case kBusiestInUnknownProtocols:
      hub.inUnknownCurrent = narrow;
      break;
    case kBusiestOutOctets:
      hub.outOctetsCurrent = delta;
      break;
    case kBusiestOutDiscards:
      hub.outDiscardsCurrent = narrow;
      break;
    default:
      hub.outErrorsCurrent = narrow;
      break;
  }
}

// The position of the hub's interface record with this ifIndex, or -1.
int RecordOf(std::span<const uint32_t> index) {
  if (index.size() != 1) return -1;
  const auto records = HubInterfaces();
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].ifIndex == index[0]) return static_cast<int>(i);
  }
  return -1;
}

void StoreCounter(SwitchEntry& hub, const CounterColumn& c, int position,
                  const platform::SnmpValue& value) {
  InterfaceRecord& record = HubInterfaces()[static_cast<size_t>(position)];
  TrafficPortRecord& traffic = PollTables.traffic[static_cast<size_t>(position)];
  FieldSet(record.counters, c, CounterNumber(value));
  const uint64_t now = FieldGet(record.counters, c);
  const uint64_t before = FieldGet(traffic.previous, c);
  // A counter that went back (a restart or a wrap) counts from 0.
  const uint64_t delta = now == 0 ? 0 : (before > now ? now : now - before);
  FieldSet(traffic.delta, c, delta);
  FieldSet(traffic.previous, c, now);

  if (c.hubBit != 0 && (hub.trafficItems & c.hubBit) != 0 && traffic.excluded == 0 &&
      delta > ThresholdOf(hub, c.hubBit)) {
    if (c.receive) {
      traffic.receiveAlerts |= c.recordBit;
    } else {
      traffic.sendAlerts |= c.recordBit;
    }
    hub.trafficAlerts |= c.hubBit;
  }
  if (c.busiest >= 0 && delta > BusiestGet(hub, c.busiest)) {
    hub.busiestPort[c.busiest] = IfIndexField(record.ifIndex);
    BusiestSet(hub, c.busiest, delta);
  }
}

}  // namespace

void StoreIfNumber(SwitchEntry& hub, uint32_t ifNumber) {
  SwitchPollTables& t = PollTables;
  hub.interfaces = static_cast<uint16_t>(ifNumber > 0xFFFF ? 0xFFFF : ifNumber);
  if (PollHub.polledHub >= 0 || t.polledHubs.size() >= kPolledHubCapacity) return;
  PolledHub& polled = t.polledHubs.emplace_back();
  polled.switchIndex = PollHub.switchIndex;
  polled.ifNumber = ifNumber;
  polled.firstRecord = static_cast<int>(t.interfaces.size());
  const size_t room = kInterfaceRecordCapacity - t.interfaces.size();
  size_t reserved = ifNumber < kInterfacesPerHub ? ifNumber : kInterfacesPerHub;
  if (reserved > room) reserved = room;
  polled.reserved = static_cast<int>(reserved);
  PollHub.polledHub = static_cast<int>(t.polledHubs.size() - 1);
}

namespace {

// The bridge port of an interface, or kNoBridgePort.
uint16_t BridgePortOf(uint32_t ifIndex) {
  for (const BridgePortEntry& row : HubBridgeRows()) {
    if (row.ifIndex == ifIndex && row.bridgePort != kNoBridgePort) return row.bridgePort;
  }
  return kNoBridgePort;
}

// The last record of the hub whose interface is no bridge port, or null.
InterfaceRecord* LastRecordOffTheBridge() {
  const auto records = HubInterfaces();
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->bridgePort == kNoBridgePort) return &*it;
  }
  return nullptr;
}

}  // namespace

// A hub with more interfaces than it has records keeps its bridge ports first: a routing switch
// or a stack may number its VLAN and other interfaces ahead of its ports, and an interface that
// is no bridge port has no MAC to tie to it.
void StoreInterface(std::span<const uint32_t> index, uint32_t ifIndex) {
  SwitchPollTables& t = PollTables;
  if (index.size() != 1 || PollHub.polledHub < 0 || ifIndex == 0 || ifIndex > kMaxIfIndex) return;
  PolledHub& polled = t.polledHubs[static_cast<size_t>(PollHub.polledHub)];
  // An index given twice would pair two records with one traffic record.
  for (const InterfaceRecord& r : HubInterfaces()) {
    if (r.ifIndex == ifIndex) return;
  }
  const uint16_t bridgePort = BridgePortOf(ifIndex);
  InterfaceRecord* record = nullptr;
  if (polled.count < polled.reserved && t.interfaces.size() < kInterfaceRecordCapacity) {
    record = &t.interfaces.emplace_back();
    ++polled.count;
  } else if (bridgePort != kNoBridgePort) {
    record = LastRecordOffTheBridge();
    if (record == nullptr) return;
    *record = InterfaceRecord{};
  } else {
    return;
  }
  record->oidIndex = index[0];
  record->ifIndex = ifIndex;
  record->bridgePort = bridgePort;
}

namespace {

void StoreDescription(const SwitchEntry& hub, InterfaceRecord& record,
                      const platform::SnmpValue& value) {
  if (value.syntax != platform::SnmpSyntax::kOctetString || value.bytes.empty()) return;
  const std::string_view description = value.bytes;
  // Agents that repeat their model in ifDescr say nothing of the port: an ifName says more.
  const std::string_view model = SwitchModelText(hub);
  if (record.hasIfName && model.substr(0, description.size()) == description) return;
  const std::string_view stored = PortNameStore(description);
  if (stored.data() == nullptr) return;
  record.portName = stored;
  record.hasIfName = false;
}

}  // namespace

bool ParseInterfaces(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                     const SnmpVarBind& vb, bool& walk) {
  const bool counter = code >= kQueryInOctets && code <= kQueryOutErrors;
  std::span<const uint32_t> index;
  walk = false;
  if (!InColumn(vb.name, column, index)) return true;
  walk = true;
  const platform::SnmpValue& value = vb.value;

  if (code == kQueryIfName) {
    if (index.size() != 1 || value.syntax != platform::SnmpSyntax::kOctetString) return true;
    for (BridgePortEntry& row : HubBridgeRows()) {
      if (row.ifIndex == index[0]) {
        row.name = PortNameStore(value.bytes);
        break;
      }
    }
    return true;
  }
  if (code == kQueryIfNumber) {
    StoreIfNumber(hub, SnmpValueNumber32(value));
    return true;
  }
  if (code == kQueryWideCounters) {
    if (RecordOf(index) >= 0) PollHub.wideCounters = true;
    return true;
  }

  if (code == kQueryIfHighSpeed) {
    const int position = RecordOf(index);
    const uint64_t speed = uint64_t{SnmpValueNumber32(value)} * kBitsPerMegabit;
    if (position >= 0) {
      InterfaceRecord& record = HubInterfaces()[static_cast<size_t>(position)];
      if (record.ifSpeed == kSaturatedSpeed && speed > kSaturatedSpeed) record.ifSpeed = speed;
    }
    return true;
  }
  const int position = RecordOf(index);
  if (position < 0) return true;
  if (counter) {
    StoreCounter(hub, *CounterColumnOf(code), position, value);
    return true;
  }
  InterfaceRecord& record = HubInterfaces()[static_cast<size_t>(position)];
  switch (code) {
    case kQueryIfDescr:
      StoreDescription(hub, record, value);
      break;
    case kQueryIfType:
      record.ifType = static_cast<uint16_t>(SnmpValueNumber32(value));
      break;
    case kQueryIfMtu:
      record.ifMtu = static_cast<uint16_t>(SnmpValueNumber32(value));
      break;
    case kQueryIfSpeed:
      record.ifSpeed = SnmpValueNumber32(value);
      break;
    case kQueryIfPhysAddress:
      if (BytesOfLength(value, 6)) std::memcpy(record.physAddress, value.bytes.data(), 6);
      break;
    case kQueryIfAdminStatus:
      record.adminStatus = static_cast<uint8_t>(SnmpValueNumber32(value));
      break;
    case kQueryIfOperStatus:
      record.operStatus = static_cast<uint8_t>(SnmpValueNumber32(value));
      break;
  }
  return true;
}

}  // namespace kestrin::detail

namespace kestrin {

void SwitchInterfacesUncounted(SwitchEntry& hub) {
  detail::StoreIfNumber(hub, kInterfacesPerHub);
  if (PollHub.polledHub >= 0)
    PollTables.polledHubs[static_cast<size_t>(PollHub.polledHub)].ifNumber = 0;
}

void SwitchInterfacesCount(SwitchEntry& hub) {
  if (PollHub.polledHub < 0) return;
  PolledHub& polled = PollTables.polledHubs[static_cast<size_t>(PollHub.polledHub)];
  if (polled.ifNumber != 0) return;
  polled.ifNumber = static_cast<uint32_t>(polled.count);
  hub.interfaces = static_cast<uint16_t>(polled.count);
}

}  // namespace kestrin
