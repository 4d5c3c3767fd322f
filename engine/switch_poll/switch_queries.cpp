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

// A row whose column the hub's poll chooses.
SwitchQuery Chosen(uint32_t code, platform::SnmpOid SwitchPollHub::*hubColumn, QueryShape shape,
                   uint32_t waitMs, uint32_t errorBase, SwitchQueryParser parser) {
  SwitchQuery q{code, nullptr, hubColumn, shape, waitMs, errorBase, parser};
  return q;
}

// A walk of a column with one row per interface.
SwitchQuery PerPort(SwitchQuery q) {
  q.perPort = true;
  return q;
}

// One per-port column of the interface table: walked, its failure based at 20 + 10 per column.
SwitchQuery PortColumn(uint32_t code, const char* column) {
  return PerPort({code, column, nullptr, S::kWalk, kWalkWait, 20 + 10 * (code - kQueryIfDescr),
                  ParseInterfaces});
}

SwitchQuery PortOctets(uint32_t code, platform::SnmpOid SwitchPollHub::*hubColumn) {
  return PerPort(Chosen(code, hubColumn, S::kWalk, kWalkWait, 20 + 10 * (code - kQueryIfDescr),
                        ParseInterfaces));
}

SwitchQuery Forwarding(uint32_t code, const char* column, uint32_t errorBase) {
  SwitchQuery q{code, column, nullptr, S::kWalk, kWalkWait, errorBase, ParseBridge};
  q.forwarding = true;
  return q;
}

SwitchQuery TableOnly(uint32_t code, const char* column, uint32_t errorBase) {
  SwitchQuery q{code, column, nullptr, S::kWalk, kWalkWait, errorBase, ParseBridge};
  q.tableOnly = true;
  return q;
}

// The default gateway's request counts only when its wait fails, as kGatewayWaitFailed.
constexpr uint32_t kGatewayBase = kGatewayWaitFailed - kStepWaitFailed;

const std::array kQueries = {
    // The bridge and its ports.
    SwitchQuery{kQueryBridgeAddress, oid::kBridgeAddress, nullptr, S::kNext, kWalkWait, 100,
                ParseBridge},
    TableOnly(kQueryAtPhysAddress, oid::kAtPhysAddress, 110),
    TableOnly(kQueryAtIfIndex, oid::kAtIfIndex, 120),
    SwitchQuery{kQueryBasePort, oid::kBasePort, nullptr, S::kWalk, kWalkWait, 130, ParseBridge},
    SwitchQuery{kQueryBasePortIfIndex, oid::kBasePortIfIndex, nullptr, S::kWalk, kWalkWait, 140,
                ParseBridge},
    // The interfaces.
    SwitchQuery{kQueryIfNumber, oid::kIfNumber, nullptr, S::kGet, kAnswerWait, 150,
                ParseInterfaces},
    Chosen(kQueryIfIndexRows, &SwitchPollHub::interfaceColumn, S::kWalk, kWalkWait, 160,
           ParseBridge),
    Chosen(kQueryInterfaces, &SwitchPollHub::interfaceColumn, S::kWalk, kWalkWait, 160,
           ParseInterfaces),
    SwitchQuery{kQueryInterfaceColumn, oid::kIfEntry, nullptr, S::kNext, kAnswerWait, 0,
                ParseBridge},
    PerPort({kQueryIfName, oid::kIfName, nullptr, S::kWalk, kWalkWait, 170, ParseInterfaces}),
    SwitchQuery{kQueryWideCounters, oid::kIfHCInOctets, nullptr, S::kGet, kAnswerWait, 0,
                ParseInterfaces},
    // The per-port columns, in the order they are asked; the octet columns are the poll's choice.
    PortColumn(kQueryIfDescr, oid::kIfDescr),
    PortColumn(kQueryIfType, oid::kIfType),
    PortColumn(kQueryIfMtu, oid::kIfMtu),
    PortColumn(kQueryIfSpeed, oid::kIfSpeed),
    PortColumn(kQueryIfPhysAddress, oid::kIfPhysAddress),
    PortColumn(kQueryIfAdminStatus, oid::kIfAdminStatus),
    PortColumn(kQueryIfOperStatus, oid::kIfOperStatus),
    PortOctets(kQueryInOctets, &SwitchPollHub::inOctetsColumn),
    PortColumn(kQueryInUcastPkts, oid::kIfInUcastPkts),
    PortColumn(kQueryInNUcastPkts, oid::kIfInNUcastPkts),
    PortColumn(kQueryInDiscards, oid::kIfInDiscards),
    PortColumn(kQueryInErrors, oid::kIfInErrors),
    PortColumn(kQueryInUnknownProtos, oid::kIfInUnknownProtos),
    PortOctets(kQueryOutOctets, &SwitchPollHub::outOctetsColumn),
    PortColumn(kQueryOutUcastPkts, oid::kIfOutUcastPkts),
    PortColumn(kQueryOutNUcastPkts, oid::kIfOutNUcastPkts),
    PortColumn(kQueryOutDiscards, oid::kIfOutDiscards),
    PortColumn(kQueryOutErrors, oid::kIfOutErrors),
    PerPort(
        {kQueryIfHighSpeed, oid::kIfHighSpeed, nullptr, S::kWalk, kWalkWait, 0, ParseInterfaces}),
    // The default gateway, the route, the forwarding database of either MIB and the ARP table.
    SwitchQuery{kQueryRmonGateway, oid::kRmonDefaultGateway, nullptr, S::kGet, kAnswerWait,
                kGatewayBase, ParseBridge},
    TableOnly(kQueryRouteNextHop, oid::kIpRouteNextHop, 190),
    Forwarding(kQueryFdbAddress, oid::kFdbAddress, 200),
    Forwarding(kQueryFdbPort, oid::kFdbPort, 210),
    Forwarding(kQueryQBridgeFdbPort, oid::kQBridgeFdbPort, 230),
    TableOnly(kQueryNetToMedia, oid::kIpNetToMediaPhysAddress, 220),
    // Cisco's per-VLAN databases, each read in the community of its logical entity.
    Chosen(kQueryCommunities, &SwitchPollHub::communityColumn, S::kWalk, kWalkWait, 300,
           ParseBridge),
    SwitchQuery{kQueryVlanBasePortIfIndex, oid::kBasePortIfIndex, nullptr, S::kWalk, kWalkWait, 320,
                ParseBridge},
    SwitchQuery{kQueryVlanFdbPort, oid::kFdbPort, nullptr, S::kWalk, kWalkWait, 330, ParseBridge},
    SwitchQuery{kQueryVlanNetToMedia, oid::kIpNetToMediaPhysAddress, nullptr, S::kWalk, kWalkWait,
                340, ParseBridge},
    // The health values, by the OIDs of the hub's maker.
    Chosen(kQueryCpu, &SwitchPollHub::cpuOid, S::kGet, kAnswerWait, 0, ParseHealth),
    SwitchQuery{kQueryCiscoCpu, oid::kCiscoCpu, nullptr, S::kWalk, kAnswerWait, 0, ParseHealth},
    Chosen(kQueryMemory, &SwitchPollHub::memoryOid, S::kGet, kAnswerWait, 0, ParseHealth),
    SwitchQuery{kQueryCiscoMemoryUsed, oid::kCiscoMemoryUsed, nullptr, S::kGet, kAnswerWait, 0,
                ParseHealth},
    SwitchQuery{kQueryCiscoMemoryFree, oid::kCiscoMemoryFree, nullptr, S::kGet, kAnswerWait, 0,
                ParseHealth},
    Chosen(kQueryTemperature, &SwitchPollHub::temperatureOid, S::kGet, kAnswerWait, 0, ParseHealth),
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
  if (query.hubColumn != nullptr) return PollHub.*query.hubColumn;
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
