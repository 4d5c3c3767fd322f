// The parsers of the bridge and address tables: bridge ports, the forwarding database (which MAC
// is behind which port), the ARP and address-translation tables, the route to the default
// gateway, and the per-VLAN walks of Cisco hubs.

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "engine/snmp/snmp_values.h"
#include "engine/switch_poll/switch_interface_merge.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_queries.h"

namespace kestrin::detail {

bool MacFromArcs(std::span<const uint32_t> arcs, uint8_t mac[6]) {
  if (arcs.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    if (arcs[i] > 255) return false;
    mac[i] = static_cast<uint8_t>(arcs[i]);
  }
  return true;
}

namespace {

using platform::SnmpOid;
using platform::SnmpVarBind;

void SetAddress(ForwardingRow& row, uint32_t addressNet) {
  row.entry.addressNet = addressNet;
  row.entry.addressHost = ntohl(addressNet);
}

// A new forwarding row of the hub being polled, or null when the table is full.
ForwardingRow* NewForwardingRow(const SwitchEntry& hub, const uint8_t mac[6], uint8_t source) {
  SwitchPollTables& t = PollTables;
  if (t.forwarding.size() >= kForwardingCapacity) {
    PollHub.forwardingFull = true;
    return nullptr;
  }
  ForwardingRow& row = t.forwarding.emplace_back();
  ForwardingEntry& e = row.entry;
  e.switchNumber = hub.switchNumber;
  for (int i = 0; i < kForwardingPorts; ++i) {
    e.portIfIndex[i] = kFreePort;
    e.portBridge[i] = kNoBridgePort;
    row.portIfIndex[i] = kNoIfIndex;
  }
  e.source = source;
  e.hubAddressNet = hub.addressNet;
  std::memcpy(e.mac, mac, 6);
  e.hubCount = 1;
  e.switchNumbers[0] = hub.switchNumber;
  t.hubMacs.Insert(mac, static_cast<int32_t>(t.forwarding.size() - 1));
  return &row;
}

ForwardingRow* FindHubRow(const uint8_t mac[6]) {
  const int32_t row = PollTables.hubMacs.Find(mac);
  return row < 0 ? nullptr : &PollTables.forwarding[static_cast<size_t>(row)];
}

// The hub's row with this MAC that has no address yet.
ForwardingRow* FindRowWithoutAddress(const uint8_t mac[6]) {
  ForwardingRow* first = FindHubRow(mac);
  if (first == nullptr || first->entry.addressNet == 0) return first;
  // The address-translation table may have given one MAC two rows: look further.
  for (ForwardingRow& row : HubForwarding()) {
    if (row.entry.addressNet == 0 && std::memcmp(row.entry.mac, mac, 6) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

uint32_t InterfaceOfRow(const platform::SnmpOid& column, std::span<const uint32_t> index,
                        const platform::SnmpValue& value) {
  static const SnmpOid ifIndex = OidOf(oid::kIfIndex);
  return column == ifIndex ? SnmpValueNumber32(value) : index[0];
}

namespace {

// The interface record on a bridge port. An agent without a bridge-port map numbers its bridge
// ports as its interfaces: there a bridge port that equals an interface's ifIndex is that
// interface, and any other stays without one.
const InterfaceRecord* InterfaceOnBridgePort(uint32_t bridgePort) {
  if (bridgePort >= kNoBridgePort) return nullptr;
  for (const InterfaceRecord& r : HubInterfaces()) {
    if (r.bridgePort == bridgePort) return &r;
  }
  if (HubHasBridgePortMap()) return nullptr;
  for (const InterfaceRecord& r : HubInterfaces()) {
    if (r.ifIndex == bridgePort) return &r;
  }
  return nullptr;
}

void TakeInterfaceType(ForwardingRow& row, const InterfaceRecord* record) {
  ForwardingEntry& e = row.entry;
  if (record != nullptr && (e.ifType == 0 || !IsAccessPortType(e.ifType))) {
    e.ifType = static_cast<uint8_t>(record->ifType & 0xFF);
  }
  if (IsAccessPortType(e.ifType)) {
    e.accessPort = 1;
    e.accessPortCopy = 1;
  }
}

// The bridge port of a forwarding row whose port the bridge has not learnt (a static entry, the
// bridge's own address).
constexpr uint32_t kUnknownBridgePort = 0;

// Which forwarding database a port of a MAC comes from.
enum class PortWalk { kBridgeMib, kQBridge, kVlan };

// The interface behind a bridge port: the interface record that the merge gave that port, else
// the bridge-port map's own row (an agent without an interface table still names the ifIndex).
uint32_t IfIndexOnBridgePort(const InterfaceRecord* record, uint32_t bridgePort) {
  if (record != nullptr) return record->ifIndex;
  for (const BridgePortEntry& row : HubBridgeRows()) {
    if (row.bridgePort == bridgePort && row.ifIndex != 0) return row.ifIndex;
  }
  return 0;
}

// A MAC of a forwarding database seen on `bridgePort`: its row gets the port (a new row when the
// MAC is new). A row holds five ports; a sixth replaces the fifth, unless it came from a VLAN's
// database, which only adds ports the row does not hold. Q-BRIDGE's table names a MAC once per
// VLAN it was learnt in: a port the row holds is not added again, and a MAC to which BRIDGE-MIB's
// table gave a port takes none from it. Port 0 is a MAC whose port the bridge has not learnt: it
// holds a place only in a row without a port, and the first known port takes that place.
void AddForwardingPort(const SwitchEntry& hub, const uint8_t mac[6], uint32_t bridgePort,
                       PortWalk walk) {
  const InterfaceRecord* record = InterfaceOnBridgePort(bridgePort);
  uint32_t ifIndex = 0;
  if (walk == PortWalk::kVlan) {
    ifIndex = bridgePort < kVlanPortMapSize ? PollTables.vlanPortMap[bridgePort] : 0;
  } else {
    ifIndex = IfIndexOnBridgePort(record, bridgePort);
  }
  ForwardingRow* row = FindHubRow(mac);
  if (row == nullptr) {
    row = NewForwardingRow(
        hub, mac, walk == PortWalk::kVlan ? kLearnedFromVlanPortWalk : kLearnedFromPortWalk);
    if (row == nullptr) return;
  } else if (walk != PortWalk::kBridgeMib) {
    if (walk == PortWalk::kQBridge && row->portFromBridgeMib) return;
    for (int i = 0; i < row->entry.portCount && i < kForwardingPorts; ++i) {
      if (row->entry.portBridge[i] == bridgePort) return;
    }
  }
  ForwardingEntry& e = row->entry;
  const int held = std::min<int>(e.portCount, kForwardingPorts);
  if (bridgePort == kUnknownBridgePort && held > 0) return;
  if (walk == PortWalk::kBridgeMib && bridgePort != kUnknownBridgePort) {
    row->portFromBridgeMib = true;
  }
  TakeInterfaceType(*row, record);

  // A known port takes the place of an unknown one, else the first free place.
  int place = 0;
  while (place < held && e.portBridge[place] != kUnknownBridgePort) ++place;
  if (place == held) {
    place = 0;
    while (place < kForwardingPorts && row->portIfIndex[place] != kNoIfIndex) ++place;
    if (place == kForwardingPorts) {
      if (walk == PortWalk::kVlan) return;
      place = kForwardingPorts - 1;
    } else {
      ++e.portCount;
    }
  }
  row->portIfIndex[place] = ifIndex;
  e.portIfIndex[place] = IfIndexField(ifIndex);
  e.portBridge[place] = static_cast<uint16_t>(bridgePort);
}

// An ARP entry (ifIndex.a.b.c.d = MAC) gives its address to the hub's row of that MAC.
void ArpEntry(std::span<const uint32_t> index, const platform::SnmpValue& value) {
  uint32_t addressNet = 0;
  uint8_t mac[6];
  if (index.size() != 5 || !AddressFromArcs(index.subspan(1), addressNet)) return;
  if (SnmpValueToMac(value, std::span<uint8_t, 6>(mac)) != 1) return;
  ForwardingRow* row = FindRowWithoutAddress(mac);
  if (row == nullptr) return;
  SetAddress(*row, addressNet);
  row->arpIfIndex = index[0];
  row->entry.arpIfIndex = IfIndexField(index[0]);
}

}  // namespace

bool ParseBridge(uint32_t code, const SnmpOid& column, SwitchEntry& hub, const SnmpVarBind& vb,
                 bool& walk) {
  std::span<const uint32_t> index;
  walk = false;
  if (!InColumn(vb.name, column, index)) return true;
  walk = true;

  SwitchPollTables& t = PollTables;
  const platform::SnmpValue& value = vb.value;
  switch (code) {
    case kQueryBasePort:
      if (index.size() == 1 && t.bridgeRows.size() < kBridgePortRowCapacity) {
        BridgePortEntry& row = t.bridgeRows.emplace_back();
        row.key = index[0];
        row.bridgePort = static_cast<uint16_t>(SnmpValueNumber32(value) & 0xFFFF);
      }
      break;

    case kQueryBridgeAddress:
      if (BytesOfLength(value, 6)) {
        std::memcpy(hub.bridgeMac, value.bytes.data(), 6);
        hub.bridgeMac[6] = hub.bridgeMac[7] = 0;
      }
      break;

    case kQueryFdbAddress: {
      ++PollHub.forwardingRows;
      uint8_t mac[6];
      if (value.syntax == platform::SnmpSyntax::kOctetString &&
          SnmpValueToMac(value, std::span<uint8_t, 6>(mac)) == 1 && FindHubRow(mac) == nullptr) {
        NewForwardingRow(hub, mac, kLearnedFromAddressWalk);
      }
      break;
    }

    case kQueryFdbPort:
    case kQueryVlanFdbPort: {
      if (code == kQueryFdbPort) ++PollHub.forwardingRows;
      uint8_t mac[6];
      const uint32_t bridgePort = SnmpValueNumber32(value);
      if (MacFromArcs(index, mac) && bridgePort <= 0xFFFF) {
        AddForwardingPort(hub, mac, bridgePort,
                          code == kQueryVlanFdbPort ? PortWalk::kVlan : PortWalk::kBridgeMib);
      }
      break;
    }

    case kQueryQBridgeFdbPort: {
      // The index is the FDB id (one per VLAN, or one for all) and the MAC.
      ++PollHub.forwardingRows;
      uint8_t mac[6];
      const uint32_t bridgePort = SnmpValueNumber32(value);
      if (index.size() == 7 && MacFromArcs(index.subspan(1), mac) && bridgePort <= 0xFFFF) {
        AddForwardingPort(hub, mac, bridgePort, PortWalk::kQBridge);
      }
      break;
    }

    case kQueryInterfaceColumn:
      // The first row of the interface table: its column stands in for the missing ifIndex.
      if (index.size() >= 2 && index[0] != 1) {
        PollHub.interfaceColumn = column;
        PollHub.interfaceColumn.push_back(index[0]);
      }
      break;

    case kQueryNetToMedia:
    case kQueryVlanNetToMedia:
      ArpEntry(index, value);
      break;

    case kQueryBasePortIfIndex: {
      if (index.size() != 1) break;
      bool held = false;
      for (BridgePortEntry& row : HubBridgeRows()) {
        if (row.bridgePort == index[0]) {
          row.ifIndex = SnmpValueNumber32(value);
          held = true;
          break;
        }
      }
      // An agent without the dot1dBasePort column still numbers its bridge ports here.
      if (!held && index[0] < kNoBridgePort && t.bridgeRows.size() < kBridgePortRowCapacity) {
        BridgePortEntry& row = t.bridgeRows.emplace_back();
        row.key = index[0];
        row.bridgePort = static_cast<uint16_t>(index[0]);
        row.ifIndex = SnmpValueNumber32(value);
      }
      break;
    }

    case kQueryIfIndexRows: {
      if (index.size() != 1) break;
      ++PollHub.interfaceRows;
      const uint32_t ifIndex = InterfaceOfRow(column, index, value);
      bool held = false;
      for (const BridgePortEntry& row : HubBridgeRows()) {
        if (row.ifIndex == ifIndex) {
          held = true;
          break;
        }
      }
      if (!held && t.bridgeRows.size() < kBridgePortRowCapacity) {
        BridgePortEntry& row = t.bridgeRows.emplace_back();
        row.key = index[0];
        row.ifIndex = ifIndex;
      }
      // The same walk makes the hub's interface records: the column is read once.
      StoreInterface(index, ifIndex);
      break;
    }

    case kQueryAtPhysAddress: {
      uint8_t mac[6];
      uint32_t addressNet = 0;
      if (index.size() < 4 || SnmpValueToMac(value, std::span<uint8_t, 6>(mac)) != 1) break;
      const auto address = index.subspan(index.size() - 4);
      bool arcsFit = true;
      for (uint32_t arc : address) arcsFit = arcsFit && arc <= 255;
      if (!arcsFit) break;
      if (ForwardingRow* row = NewForwardingRow(hub, mac, kLearnedFromAddressTable)) {
        if (AddressFromArcs(address, addressNet)) SetAddress(*row, addressNet);
      }
      break;
    }

    case kQueryAtIfIndex: {
      uint32_t addressNet = 0;
      if (index.size() < 4 || !AddressFromArcs(index.subspan(index.size() - 4), addressNet)) break;
      for (ForwardingRow& row : HubForwarding()) {
        if (row.entry.addressNet == addressNet) {
          row.arpIfIndex = SnmpValueNumber32(value);
          row.entry.arpIfIndex = IfIndexField(row.arpIfIndex);
          break;
        }
      }
      break;
    }

    case kQueryCommunities:
    case kQueryContextNames:
      if (value.syntax == platform::SnmpSyntax::kOctetString && !value.bytes.empty()) {
        CommunityAppend(value.bytes);
      }
      break;

    case kQueryVlanBasePortIfIndex:
      if (index.size() == 1 && index[0] < kVlanPortMapSize) {
        t.vlanPortMap[index[0]] = SnmpValueNumber32(value);
      }
      break;

    case kQueryRouteNextHop:
      if (index.size() == 4 && index[0] == 0 && index[1] == 0 && index[2] == 0 && index[3] == 0 &&
          BytesOfLength(value, 4)) {
        std::memcpy(&hub.nextHopNet, value.bytes.data(), 4);
      }
      break;

    case kQueryRmonGateway:
      if (BytesOfLength(value, 4)) std::memcpy(&hub.hubGatewayNet, value.bytes.data(), 4);
      break;
  }
  return true;
}

}  // namespace kestrin::detail
