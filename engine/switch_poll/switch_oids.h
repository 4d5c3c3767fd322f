#pragma once
// The objects the hub poll asks for, and the query code of each request: the code's row of the
// query table (switch_queries.h) names the column, the shape, the wait and the parser.

#include <cstdint>

namespace kestrin {

enum SwitchQueryCode : uint32_t {
  kQueryIfName = 1,
  kQueryBasePort = 2,
  kQueryBridgeAddress = 3,
  kQueryFdbAddress = 4,
  kQueryFdbPort = 5,
  kQueryNetToMedia = 6,
  kQueryQBridgeFdbPort = 7,   // the forwarding database of the Q-BRIDGE MIB, by FDB id and MAC
  kQueryInterfaceColumn = 8,  // the first column of the interface table that the agent has
  kQueryBasePortIfIndex = 9,
  kQueryIfIndexRows = 10,
  kQueryAtPhysAddress = 13,
  kQueryAtIfIndex = 14,
  kQueryContextNames = 20,  // the logical entities' context names, where they give no community
  kQueryCommunities = 21,
  kQueryVlanBasePortIfIndex = 22,
  kQueryVlanFdbPort = 23,
  kQueryVlanNetToMedia = 24,
  kQueryIfNumber = 25,
  kQueryIfDescr = 27,
  kQueryIfType = 28,
  kQueryIfMtu = 29,
  kQueryIfSpeed = 30,
  kQueryIfPhysAddress = 31,
  kQueryIfAdminStatus = 32,
  kQueryIfOperStatus = 33,
  kQueryInOctets = 34,
  kQueryInUcastPkts = 35,
  kQueryInNUcastPkts = 36,
  kQueryInDiscards = 37,
  kQueryInErrors = 38,
  kQueryInUnknownProtos = 39,
  kQueryOutOctets = 40,
  kQueryOutUcastPkts = 41,
  kQueryOutNUcastPkts = 42,
  kQueryOutDiscards = 43,
  kQueryOutErrors = 44,
  kQueryWideCounters = 45,
  kQueryIfHighSpeed = 46,  // ifHighSpeed, for the ports whose ifSpeed is saturated
  kQueryRmonGateway = 51,
  kQueryRouteNextHop = 52,
  kQueryCpu = 53,
  kQueryCiscoCpu = 54,
  kQueryCpuColumn = 55,  // the first row of the maker's CPU column, where it has no instance
  kQueryMemory = 56,
  kQueryCiscoMemoryUsed = 57,
  kQueryCiscoMemoryFree = 58,
  kQueryMemoryColumn = 59,  // the first row of the maker's memory column
  kQueryTemperature = 60,
  kQueryCiscoTemperature = 61,  // the first row of Cisco's temperature column
};

namespace oid {

inline constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
inline constexpr char kIfNumber[] = "1.3.6.1.2.1.2.1.0";
inline constexpr char kIfEntry[] = "1.3.6.1.2.1.2.2.1";
inline constexpr char kIfIndex[] = "1.3.6.1.2.1.2.2.1.1";
inline constexpr char kIfDescr[] = "1.3.6.1.2.1.2.2.1.2";
inline constexpr char kIfType[] = "1.3.6.1.2.1.2.2.1.3";
inline constexpr char kIfMtu[] = "1.3.6.1.2.1.2.2.1.4";
inline constexpr char kIfSpeed[] = "1.3.6.1.2.1.2.2.1.5";
inline constexpr char kIfPhysAddress[] = "1.3.6.1.2.1.2.2.1.6";
inline constexpr char kIfAdminStatus[] = "1.3.6.1.2.1.2.2.1.7";
inline constexpr char kIfOperStatus[] = "1.3.6.1.2.1.2.2.1.8";
inline constexpr char kIfInOctets[] = "1.3.6.1.2.1.2.2.1.10";
inline constexpr char kIfInUcastPkts[] = "1.3.6.1.2.1.2.2.1.11";
inline constexpr char kIfInNUcastPkts[] = "1.3.6.1.2.1.2.2.1.12";
inline constexpr char kIfInDiscards[] = "1.3.6.1.2.1.2.2.1.13";
inline constexpr char kIfInErrors[] = "1.3.6.1.2.1.2.2.1.14";
inline constexpr char kIfInUnknownProtos[] = "1.3.6.1.2.1.2.2.1.15";
inline constexpr char kIfOutOctets[] = "1.3.6.1.2.1.2.2.1.16";
inline constexpr char kIfOutUcastPkts[] = "1.3.6.1.2.1.2.2.1.17";
inline constexpr char kIfOutNUcastPkts[] = "1.3.6.1.2.1.2.2.1.18";
inline constexpr char kIfOutDiscards[] = "1.3.6.1.2.1.2.2.1.19";
inline constexpr char kIfOutErrors[] = "1.3.6.1.2.1.2.2.1.20";
inline constexpr char kIfName[] = "1.3.6.1.2.1.31.1.1.1.1";
inline constexpr char kIfHCInOctets[] = "1.3.6.1.2.1.31.1.1.1.6";
inline constexpr char kIfHCOutOctets[] = "1.3.6.1.2.1.31.1.1.1.10";
inline constexpr char kIfHighSpeed[] = "1.3.6.1.2.1.31.1.1.1.15";
inline constexpr char kAtIfIndex[] = "1.3.6.1.2.1.3.1.1.1";
inline constexpr char kAtPhysAddress[] = "1.3.6.1.2.1.3.1.1.2";
inline constexpr char kIpRouteNextHop[] = "1.3.6.1.2.1.4.21.1.7";
inline constexpr char kIpNetToMediaPhysAddress[] = "1.3.6.1.2.1.4.22.1.2";
inline constexpr char kRmonDefaultGateway[] = "1.3.6.1.2.1.16.19.12.0";
inline constexpr char kBridgeAddress[] = "1.3.6.1.2.1.17.1.1";
inline constexpr char kBasePort[] = "1.3.6.1.2.1.17.1.4.1.1";
inline constexpr char kBasePortIfIndex[] = "1.3.6.1.2.1.17.1.4.1.2";
inline constexpr char kFdbAddress[] = "1.3.6.1.2.1.17.4.3.1.1";
inline constexpr char kFdbPort[] = "1.3.6.1.2.1.17.4.3.1.2";
inline constexpr char kQBridgeFdbPort[] = "1.3.6.1.2.1.17.7.1.2.2.1.2";  // dot1qTpFdbPort
inline constexpr char kEntLogicalCommunity[] = "1.3.6.1.2.1.47.1.2.1.1.4";
inline constexpr char kEntLogicalContextName[] = "1.3.6.1.2.1.47.1.2.1.1.8";

// Health values by maker.
inline constexpr char kCiscoCpu[] = "1.3.6.1.4.1.9.9.109.1.1.1.1.8";  // cpmCPUTotal5minRev column
inline constexpr char kCiscoMemoryUsed[] = "1.3.6.1.4.1.9.9.109.1.1.1.1.12.1";
inline constexpr char kCiscoMemoryFree[] = "1.3.6.1.4.1.9.9.109.1.1.1.1.13.1";
inline constexpr char kCiscoTemperature[] = "1.3.6.1.4.1.9.9.13.1.3.1.3";  // a column
inline constexpr char kAlliedCpu[] = "1.3.6.1.4.1.207.8.4.4.3.3.7.0";
inline constexpr char kAlliedCpuColumn[] = "1.3.6.1.4.1.207.8.4.4.3.3.7";
inline constexpr char kAlliedMemory[] = "1.3.6.1.4.1.207.8.4.4.3.7.1.0";
inline constexpr char kAlliedMemoryColumn[] = "1.3.6.1.4.1.207.8.4.4.3.7.1";
inline constexpr char kAlliedTemperature[] = "1.3.6.1.4.1.207.8.17.1.6.1.1.2.1";
inline constexpr char kYamahaCpu[] = "1.3.6.1.4.1.1182.2.1.7.0";
inline constexpr char kYamahaCpuColumn[] = "1.3.6.1.4.1.1182.2.1.7";
inline constexpr char kYamahaMemory[] = "1.3.6.1.4.1.1182.2.1.4.0";
inline constexpr char kYamahaMemoryColumn[] = "1.3.6.1.4.1.1182.2.1.4";
inline constexpr char kYamahaTemperature[] = "1.3.6.1.4.1.1182.2.1.15.0";

}  // namespace oid

}  // namespace kestrin
