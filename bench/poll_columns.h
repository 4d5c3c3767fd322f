#pragma once
// What net-snmp's tools read to do the work of the engine's poll of one hub with traffic
// collection on: one snmpget of sysDescr.0, then one snmpbulkwalk per column or object below, in
// the order the poll reads them. kBulkRepetitions is the tools' max-repetitions.

#include "engine/switch_poll/switch_oids.h"

namespace kestrin::bench {

inline constexpr char kBulkRepetitions[] = "-Cr25";

inline constexpr const char* kPollColumns[] = {
    oid::kBridgeAddress,
    oid::kAtPhysAddress,
    oid::kAtIfIndex,
    oid::kBasePort,
    oid::kBasePortIfIndex,
    oid::kIfIndex,
    oid::kIfName,
    oid::kIfDescr,
    oid::kIfType,
    oid::kIfMtu,
    oid::kIfSpeed,
    oid::kIfPhysAddress,
    oid::kIfAdminStatus,
    oid::kIfOperStatus,
    oid::kIfHCInOctets,
    oid::kIfInUcastPkts,
    oid::kIfInNUcastPkts,
    oid::kIfInDiscards,
    oid::kIfInErrors,
    oid::kIfInUnknownProtos,
    oid::kIfHCOutOctets,
    oid::kIfOutUcastPkts,
    oid::kIfOutNUcastPkts,
    oid::kIfOutDiscards,
    oid::kIfOutErrors,
    "1.3.6.1.2.1.16.19.12",
    oid::kIpRouteNextHop,
    oid::kFdbAddress,
    oid::kFdbPort,
    oid::kQBridgeFdbPort,
    oid::kIpNetToMediaPhysAddress,
};

}  // namespace kestrin::bench
