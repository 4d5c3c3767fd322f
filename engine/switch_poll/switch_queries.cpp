#include "engine/switch_poll/switch_queries.h"

#include <array>

#include "engine/snmp/snmp_request.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_sequence.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace {

using detail::ParseBridge;
using detail::ParseHealth;
using detail::ParseInterfaces;
using S = QueryShape;

constexpr uint32_t kWalkWait = kSnmpWalkWaitMs;
constexpr uint32_t kAnswerWait = kSnmpAnswerWaitMs;

// A row whose column the poll chooses for the hub and names with the ask.
SwitchQuery Chosen(uint32_t code, QueryShape shape, uint32_t waitMs, uint32_t errorBase,
                   SwitchQueryParser parser) {
  SwitchQuery q{code, nullptr, shape, waitMs, errorBase, parser};
  return q;
}

// A walk of a column with one row per interface.
SwitchQuery PerPort(SwitchQuery q) {
  q.perPort = true;
  return q;
}

// One per-port column of the interface table: walked, with the base of its failure.
SwitchQuery PortColumn(uint32_t code, const char* column, uint32_t errorBase) {
  return PerPort({code, column, S::kWalk, kWalkWait, errorBase, ParseInterfaces});
}

// An octet counter's column: the 64-bit one or the 32-bit one, as the hub answers.
SwitchQuery PortOctets(uint32_t code, uint32_t errorBase) {
  return PerPort(Chosen(code, S::kWalk, kWalkWait, errorBase, ParseInterfaces));
}

SwitchQuery Forwarding(uint32_t code, const char* column, uint32_t errorBase) {
  SwitchQuery q{code, column, S::kWalk, kWalkWait, errorBase, ParseBridge};
  q.forwarding = true;
  return q;
}

SwitchQuery TableOnly(uint32_t code, const char* column, uint32_t errorBase) {
  SwitchQuery q{code, column, S::kWalk, kWalkWait, errorBase, ParseBridge};
  q.tableOnly = true;
  return q;
}

const std::array kQueries = {
    // The bridge and its ports.
    SwitchQuery{kQueryBridgeAddress, oid::kBridgeAddress, S::kNext, kWalkWait, 100, ParseBridge},
    TableOnly(kQueryAtPhysAddress, oid::kAtPhysAddress, 110),
    TableOnly(kQueryAtIfIndex, oid::kAtIfIndex, 120),
    SwitchQuery{kQueryBasePort, oid::kBasePort, S::kWalk, kWalkWait, 130, ParseBridge},
    SwitchQuery{kQueryBasePortIfIndex, oid::kBasePortIfIndex, S::kWalk, kWalkWait, 140,
                ParseBridge},
    // The interfaces.
    SwitchQuery{kQueryIfNumber, oid::kIfNumber, S::kGet, kAnswerWait, 150, ParseInterfaces},
    Chosen(kQueryIfIndexRows, S::kWalk, kWalkWait, 160, ParseBridge),
    SwitchQuery{kQueryInterfaceColumn, oid::kIfEntry, S::kNext, kAnswerWait, 0, ParseBridge},
    PerPort({kQueryIfName, oid::kIfName, S::kWalk, kWalkWait, 170, ParseInterfaces}),
    SwitchQuery{kQueryWideCounters, oid::kIfHCInOctets, S::kGet, kAnswerWait, 0, ParseInterfaces},
    // The per-port columns, in the order they are asked; the octet columns are the poll's choice.
    PortColumn(kQueryIfDescr, oid::kIfDescr, 20),
    PortColumn(kQueryIfType, oid::kIfType, 30),
    PortColumn(kQueryIfMtu, oid::kIfMtu, 40),
    PortColumn(kQueryIfSpeed, oid::kIfSpeed, 50),
    PortColumn(kQueryIfPhysAddress, oid::kIfPhysAddress, 60),
    PortColumn(kQueryIfAdminStatus, oid::kIfAdminStatus, 70),
    PortColumn(kQueryIfOperStatus, oid::kIfOperStatus, 80),
    PortOctets(kQueryInOctets, 90),
    PortColumn(kQueryInUcastPkts, oid::kIfInUcastPkts, 100),
    PortColumn(kQueryInNUcastPkts, oid::kIfInNUcastPkts, 110),
    PortColumn(kQueryInDiscards, oid::kIfInDiscards, 120),
    PortColumn(kQueryInErrors, oid::kIfInErrors, 130),
    PortColumn(kQueryInUnknownProtos, oid::kIfInUnknownProtos, 140),
    PortOctets(kQueryOutOctets, 150),
    PortColumn(kQueryOutUcastPkts, oid::kIfOutUcastPkts, 160),
    PortColumn(kQueryOutNUcastPkts, oid::kIfOutNUcastPkts, 170),
    PortColumn(kQueryOutDiscards, oid::kIfOutDiscards, 180),
    PortColumn(kQueryOutErrors, oid::kIfOutErrors, 190),
    PerPort({kQueryIfHighSpeed, oid::kIfHighSpeed, S::kWalk, kWalkWait, 0, ParseInterfaces}),
    // The default gateway (its base is the poll's result when its wait fails, whatever the
    // cause), the route, the forwarding database of either MIB and the ARP table.
    SwitchQuery{kQueryRmonGateway, oid::kRmonDefaultGateway, S::kGet, kAnswerWait, 96, ParseBridge},
    TableOnly(kQueryRouteNextHop, oid::kIpRouteNextHop, 190),
    Forwarding(kQueryFdbAddress, oid::kFdbAddress, 200),
    Forwarding(kQueryFdbPort, oid::kFdbPort, 210),
    Forwarding(kQueryQBridgeFdbPort, oid::kQBridgeFdbPort, 230),
    TableOnly(kQueryNetToMedia, oid::kIpNetToMediaPhysAddress, 220),
    // Cisco's per-VLAN databases, each read in the community of its logical entity.
    SwitchQuery{kQueryCommunities, oid::kEntLogicalCommunity, S::kWalk, kWalkWait, 300,
                ParseBridge},
    SwitchQuery{kQueryContextNames, oid::kEntLogicalContextName, S::kWalk, kWalkWait, 310,
                ParseBridge},
    SwitchQuery{kQueryVlanBasePortIfIndex, oid::kBasePortIfIndex, S::kWalk, kWalkWait, 320,
                ParseBridge},
    SwitchQuery{kQueryVlanFdbPort, oid::kFdbPort, S::kWalk, kWalkWait, 330, ParseBridge},
    SwitchQuery{kQueryVlanNetToMedia, oid::kIpNetToMediaPhysAddress, S::kWalk, kWalkWait, 340,
                ParseBridge},
    // The health values, by the OIDs of the hub's maker.
    // A maker's value is asked by its instance, then, where the agent has none, by the first row
    // of its column.
    Chosen(kQueryCpu, S::kGet, kAnswerWait, 0, ParseHealth),
    Chosen(kQueryCpuColumn, S::kNext, kAnswerWait, 0, ParseHealth),
    SwitchQuery{kQueryCiscoCpu, oid::kCiscoCpu, S::kWalk, kAnswerWait, 0, ParseHealth},
    Chosen(kQueryMemory, S::kGet, kAnswerWait, 0, ParseHealth),
    Chosen(kQueryMemoryColumn, S::kNext, kAnswerWait, 0, ParseHealth),
    SwitchQuery{kQueryCiscoMemoryUsed, oid::kCiscoMemoryUsed, S::kGet, kAnswerWait, 0, ParseHealth},
    SwitchQuery{kQueryCiscoMemoryFree, oid::kCiscoMemoryFree, S::kGet, kAnswerWait, 0, ParseHealth},
    Chosen(kQueryTemperature, S::kGet, kAnswerWait, 0, ParseHealth),
    // Cisco's temperature is a column: its first row is the value.
    SwitchQuery{kQueryCiscoTemperature, oid::kCiscoTemperature, S::kNext, kAnswerWait, 0,
                ParseHealth},
};

// The rows' columns as OIDs, converted once.
const std::array<platform::SnmpOid, kQueries.size()>& Columns() {
  static const auto columns = [] {
    std::array<platform::SnmpOid, kQueries.size()> oids;
    for (size_t i = 0; i < kQueries.size(); ++i) {
      if (kQueries[i].column != nullptr) platform::SnmpOidFromText(kQueries[i].column, oids[i]);
    }
    return oids;
  }();
  return columns;
}

}  // namespace

const SwitchQuery& SwitchQueryOf(uint32_t code) {
  static const SwitchQuery unknown;
  for (const SwitchQuery& q : kQueries) {
    if (q.code == code) return q;
  }
  return unknown;
}

const platform::SnmpOid& SwitchQueryColumn(const SwitchQuery& query) {
  static const platform::SnmpOid none;
  const auto* first = kQueries.data();
  if (&query < first || &query >= first + kQueries.size()) return none;
  return Columns()[static_cast<size_t>(&query - first)];
}

uint32_t SwitchQueryPdu(QueryShape shape) {
  switch (shape) {
    case QueryShape::kGet:
      return kSnmpPduGet;
    case QueryShape::kNext:
      return kSnmpPduGetNext;
    case QueryShape::kWalk:
      return kSnmpPduWalk;
  }
  return kSnmpPduGet;
}

}  // namespace kestrin
