#pragma once
// The per-hub files of the hub poll, which the engine writes after every poll of a hub and the
// manager's port map reads: the traffic file, the interface list and its monthly history, the
// forwarding file and the default port layout (the linked-device file is common/link_record.h).
//
// Each name is the hub's key (its IPv4 address in host order) as "%08X" followed by a suffix; all
// lie in the Devs folder but the interface history, which lies in the ApplicationLog folder as
// "%08X.SW.IFINDEX.%02d.his" (month 01..12). Numbers are little-endian.
//
// Interface indexes are 16-bit fields in these files; an agent's index above 65,534 is written
// as 65,535. In the traffic and forwarding files 0xFFFF also marks a free place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/link_record.h"

namespace kestrin {

inline constexpr char kSwitchTrafficSuffix[] = ".SW.TRAFFIC";
inline constexpr char kSwitchInterfaceSuffix[] = ".SW.IFINDEX";
inline constexpr char kSwitchForwardingSuffix[] = ".SW.DEVS";
inline constexpr char kSwitchLayoutSuffix[] = ".SW.BASE";

// "%08X" of the key, the suffix, then ".%02d.his" of the month (1..12).
std::string SwitchMonthFileName(uint32_t key, const char* suffix, int month);

// A free record or port place, and "no bridge port".
inline constexpr uint16_t kFreePort = 0xFFFF;
inline constexpr uint16_t kNoBridgePort = 0xFFFF;

// ---- the traffic file: exactly kTrafficRecordCount records, ascending by ifIndex, free last ----

inline constexpr int kTrafficRecordCount = 300;

// TrafficPortRecord::seen.
inline constexpr uint8_t kPortUnseen = 0;  // a free record
inline constexpr uint8_t kPortKnown = 1;   // the port was in the file before this poll
inline constexpr uint8_t kPortNew = 2;

// Bits of TrafficPortRecord::receiveAlerts and sendAlerts.
inline constexpr uint16_t kPortAlertOctets = 0x01;
inline constexpr uint16_t kPortAlertDiscards = 0x08;
inline constexpr uint16_t kPortAlertErrors = 0x10;

#pragma pack(push, 1)
// The counters of one port: the octets are the 64-bit ifHC counters when the agent has them.
struct CounterBlock {
  uint64_t inOctets;
  uint64_t inUcastPkts;
  uint64_t inNUcastPkts;
  uint32_t inDiscards;
  uint32_t inErrors;
  uint32_t inUnknownProtos;
  uint64_t outOctets;
  uint64_t outUcastPkts;
  uint64_t outNUcastPkts;
  uint32_t outDiscards;
  uint32_t outErrors;
};

struct TrafficPortRecord {
  uint16_t ifIndex;     // kFreePort: a free record
  uint16_t bridgePort;  // kNoBridgePort: none
  uint16_t ifType;
  uint8_t seen;            // kPortUnseen / kPortKnown / kPortNew
  uint8_t excluded;        // not 0: no traffic alerts for this port (the manager sets it)
  uint16_t receiveAlerts;  // kPortAlert* bits of this poll
  uint16_t sendAlerts;
  CounterBlock previous;  // the raw counters of this poll, the next poll's previous values
  CounterBlock delta;     // the counters' growth since the previous poll
};
#pragma pack(pop)
static_assert(sizeof(CounterBlock) == 68);
static_assert(offsetof(CounterBlock, inDiscards) == 24);
static_assert(offsetof(CounterBlock, inUnknownProtos) == 32);
static_assert(offsetof(CounterBlock, outOctets) == 36);
static_assert(offsetof(CounterBlock, outDiscards) == 60);
static_assert(offsetof(CounterBlock, outErrors) == 64);
static_assert(sizeof(TrafficPortRecord) == 148);
static_assert(offsetof(TrafficPortRecord, bridgePort) == 2);
static_assert(offsetof(TrafficPortRecord, ifType) == 4);
static_assert(offsetof(TrafficPortRecord, seen) == 6);
static_assert(offsetof(TrafficPortRecord, excluded) == 7);
static_assert(offsetof(TrafficPortRecord, receiveAlerts) == 8);
static_assert(offsetof(TrafficPortRecord, sendAlerts) == 10);
static_assert(offsetof(TrafficPortRecord, previous) == 12);
static_assert(offsetof(TrafficPortRecord, delta) == 80);

inline constexpr uint32_t kTrafficFileBytes = kTrafficRecordCount * sizeof(TrafficPortRecord);
static_assert(kTrafficFileBytes == 44400);

// ---- the forwarding file: one record per MAC the hub learned, by the MAC's address ----

inline constexpr int kForwardingPorts = 5;
inline constexpr int kForwardingHubs = 26;

// ForwardingEntry::source.
inline constexpr uint8_t kLearnedFromAddressTable = 1;  // the address-translation table
inline constexpr uint8_t kLearnedFromAddressWalk = 2;   // the forwarding addresses
inline constexpr uint8_t kLearnedFromPortWalk = 3;      // the forwarding ports
inline constexpr uint8_t kLearnedFromVlanPortWalk = 4;  // the forwarding ports of one VLAN

#pragma pack(push, 1)
struct ForwardingEntry {
  uint16_t switchNumber;                   // of the hub that learned the MAC
  uint16_t arpIfIndex;                     // from the ARP or address-translation table; 0 = none
  uint16_t portIfIndex[kForwardingPorts];  // ascending; kFreePort = free
  uint16_t portBridge[kForwardingPorts];   // the bridge port of each, same order
  uint8_t source;                          // kLearnedFrom*
  uint8_t ifType;                          // low byte of the learning port's ifType
  uint8_t accessPort;                      // 1 = learned on an access port
  uint8_t portCount;                       // places of portIfIndex in use
  uint32_t hubAddressNet;                  // the hub's IPv4, network order
  uint32_t addressNet;                     // the MAC's IPv4, network order; 0 = none
  uint32_t addressHost;                    // the same, host order
  uint8_t mac[8];                          // 6 bytes, then 2 zero
  uint8_t hubCount;                        // hubs of this poll that saw the MAC
  uint8_t known;                           // 1 = the device table held the MAC
  uint8_t accessPortCopy;                  // as accessPort
  uint8_t reserved51;
  uint16_t switchNumbers[kForwardingHubs];  // the learning hub first; 0 = free
  uint8_t reserved104[40];
};
#pragma pack(pop)
static_assert(sizeof(ForwardingEntry) == 144);
static_assert(offsetof(ForwardingEntry, arpIfIndex) == 2);
static_assert(offsetof(ForwardingEntry, portIfIndex) == 4);
static_assert(offsetof(ForwardingEntry, portBridge) == 14);
static_assert(offsetof(ForwardingEntry, source) == 24);
static_assert(offsetof(ForwardingEntry, ifType) == 25);
static_assert(offsetof(ForwardingEntry, accessPort) == 26);
static_assert(offsetof(ForwardingEntry, portCount) == 27);
static_assert(offsetof(ForwardingEntry, hubAddressNet) == 28);
static_assert(offsetof(ForwardingEntry, addressNet) == 32);
static_assert(offsetof(ForwardingEntry, addressHost) == 36);
static_assert(offsetof(ForwardingEntry, mac) == 40);
static_assert(offsetof(ForwardingEntry, hubCount) == 48);
static_assert(offsetof(ForwardingEntry, known) == 49);
static_assert(offsetof(ForwardingEntry, accessPortCopy) == 50);
static_assert(offsetof(ForwardingEntry, switchNumbers) == 52);
static_assert(offsetof(ForwardingEntry, reserved104) == 104);

// True for the interface types of ports a device hangs on: ethernetCsmacd, iso88023Csmacd,
// ieee80211, gigabitEthernet and 157.
constexpr bool IsAccessPortType(uint32_t ifType) {
  return ifType == 6 || ifType == 7 || ifType == 71 || ifType == 117 || ifType == 157;
}

// ---- the interface list: one text line per interface, ascending by ifIndex ----
// Fields, comma-separated, the line ended by CR LF: 0 bridge port, 1 ifIndex, 2 ifAdminStatus,
// 3 ifOperStatus, 4 ifType, 5 ifMtu, 6 ifSpeed, 7 port name (code page 932, no comma, CR or LF),
// 8..10 inOctets, inUcastPkts, inNUcastPkts, 11..13 inDiscards, inErrors, inUnknownProtos,
// 14..16 outOctets, outUcastPkts, outNUcastPkts, 17..18 outDiscards, outErrors, 19 the MAC.

// The longest line a reader looks at; the rest of a longer line is skipped.
inline constexpr size_t kInterfaceLineMaxBytes = 8192;

// The lines of an interface list, without their line ends, at most maxLines of them. A line ends
// at CR, LF or CR LF; a last piece of fewer than 4 bytes without a line end is no line.
std::vector<std::string_view> InterfaceListLines(std::string_view contents, size_t maxLines);

// The comma-separated fields of one line.
std::vector<std::string_view> InterfaceLineFields(std::string_view line);

// ---- the default port layout the poll writes at a hub's first poll: 5 bytes ----

inline constexpr char kLayoutOneRow[] = "1L1\r\n";  // up to 24 access ports
inline constexpr char kLayoutTwoRows[] = "2L1\r\n";
inline constexpr uint32_t kLayoutBytes = 5;
inline constexpr int kLayoutOneRowPorts = 24;

}  // namespace kestrin
