#pragma once
// One registered switching hub as the engine, the manager and the hub's files see it.
//
// SwitchEntry is 414 bytes, little-endian. Its first 224 bytes are the state record at the head
// of the hub's ".swh" file, which the manager reads into a table of this same layout; bytes
// 292..381 are the counter block of the hub's counter files (".SW.OCTETS" and the monthly
// ".SW.TRAFFIC.%02d.his"). Those offsets are file formats: never move a field.
//
// Fields that held text pointers are reserved 32-bit words, always 0 here and on disk; the texts
// they named (model, vendor, community in use) are kept beside the table by the code that fills
// them. Bytes that no field names are 0.

#include <cstddef>
#include <cstdint>

namespace kestrin {

// Capacity of the switch table: 10 groups of 10 hubs, the limit of the settings record.
inline constexpr int kSwitchTableCapacity = 100;

// Bytes of the ".swh" state record and of the counter block, and where the block starts.
inline constexpr size_t kSwitchStateBytes = 224;
inline constexpr size_t kSwitchCounterOffset = 292;
inline constexpr size_t kSwitchCounterBytes = 90;
// The part of the counter block that is read back from ".SW.OCTETS" at start: everything but the
// two alert-bit bytes of the last search.
inline constexpr size_t kSwitchCounterRestoreBytes = 88;

// Values of SwitchEntry::searchState.
inline constexpr uint8_t kSwitchNeverSearched = 0;
inline constexpr uint8_t kSwitchRecognised = 1;
inline constexpr uint8_t kSwitchNotRecognised = 2;

// Bits of the health items and alerts (offsets 380, 384) and of the traffic items and alerts
// (381, 385).
inline constexpr uint8_t kHealthTemperature = 0x01;
inline constexpr uint8_t kHealthCpu = 0x02;
inline constexpr uint8_t kHealthMemory = 0x04;
inline constexpr uint8_t kTrafficInOctets = 0x01;
inline constexpr uint8_t kTrafficOutOctets = 0x02;
inline constexpr uint8_t kTrafficInDiscards = 0x04;
inline constexpr uint8_t kTrafficOutDiscards = 0x08;
inline constexpr uint8_t kTrafficInErrors = 0x10;
inline constexpr uint8_t kTrafficOutErrors = 0x20;

// Bits of monitoringOn and mailOn.
inline constexpr uint8_t kMonitorHealth = 0x01;
inline constexpr uint8_t kMonitorTraffic = 0x02;

// Values of the CPU %, memory % and temperature bytes when the hub gave no usable value.
inline constexpr uint8_t kNoValue = 255;
inline constexpr uint8_t kTemperatureBadSyntax = 254;
inline constexpr uint8_t kTemperatureLongText = 253;

// Order of the busiest-port interface indexes at offset 292.
enum BusiestCounter : int {
  kBusiestInOctets,
  kBusiestInDiscards,
  kBusiestInErrors,
  kBusiestInUnknownProtocols,
  kBusiestOutOctets,
  kBusiestOutDiscards,
  kBusiestOutErrors,
  kBusiestCounterCount,
};

#pragma pack(push, 1)
struct SwitchEntry {
  // --- the ".swh" state record (bytes 0..223) ---
  uint8_t searchState;         // kSwitchNeverSearched / kSwitchRecognised / kSwitchNotRecognised
  uint8_t managerBytes[2];     // 0 in the engine; the manager copies two settings bytes here
  uint8_t isVirtual;           // 1 = registered without an SNMP agent
  uint32_t groupRegisteredAt;  // the owning group's registration time
  uint32_t registeredAt;       // the hub's registration time
  uint8_t address[4];          // IPv4 address, first octet first
  uint8_t mask[4];             // subnet mask, same form
  uint32_t reserved20;
  uint32_t addressNet;        // IPv4 address in network byte order
  uint32_t key;               // IPv4 address in host order: "%08X" of the per-hub files
  char addressText[32];       // "%d.%d.%d.%d"
  uint16_t discoveryWord;     // cleared for answering hubs by the discovery
  uint16_t processorPoolMb;   // total memory of the processor pool, MB
  uint8_t processorRows;      // processor rows seen by the CPU walk
  uint8_t processorRowMax;    // highest processor row value seen
  uint8_t discoveryBytes[2];  // cleared by the discovery
  uint16_t snmpRetries;       // at most 3
  uint16_t snmpTimeout;       // hundredths of a second, 200..1000
  uint8_t cpuPercent;         // kNoValue when the hub gave none
  uint8_t memoryPercent;      // kNoValue when the hub gave none
  uint8_t temperature;        // kNoValue, kTemperatureBadSyntax or kTemperatureLongText
  uint8_t discoveryByte79;    // cleared by the discovery
  uint16_t groupId;
  uint16_t switchNumber;      // "%05d" of the ".swh" file and the hub's data folder
  uint32_t nextHopNet;        // next hop of the default route, network byte order
  uint32_t searchWords88[4];  // cleared at each search start
  uint8_t vendorCode;
  uint8_t reserved105;
  uint8_t cpuCapability;
  uint8_t memoryCapability;
  uint16_t forwardingEntries;
  uint16_t macPortPairs;
  uint16_t newDevices;
  uint16_t aliveDevices;  // 0xFFFF when the hub was not recognised
  uint16_t accessPorts;
  uint16_t interfaces;
  uint8_t temperatureCapability;
  uint8_t newDeviceSeen;     // 1 = a device never stored before was seen on this hub
  uint8_t healthAlertCopy;   // copy of healthAlerts made when the ".swh" state is written
  uint8_t trafficAlertCopy;  // copy of trafficAlerts, same time
  uint32_t firstDetected;    // seconds since 2000, set by the first search reaching the hub
  uint32_t lastUpdated;      // start of the last search
  uint32_t memoryUsedBytes;
  char readCommunity[24];
  char writeCommunity[24];
  uint8_t bridgeMac[8];         // 6 used, then two 0 bytes
  uint8_t answeredDescription;  // 1 = the hub answered the description request
  uint8_t snmpRequestState;     // the request state of the ".swh" image (see SwitchRequests)
  uint8_t recognised;           // 1 = recognised (virtual hubs always); the poll-now mark of A1
  uint8_t reserved195;
  uint32_t snmpRequestId;  // the request id of the ".swh" image
  uint32_t hubGatewayNet;  // default gateway reported by the hub, network byte order
  uint32_t memoryFreeBytes;
  uint32_t searchWords208[4];  // cleared at each search start
  // --- in memory and in the manager's table only ---
  char name[40];
  uint32_t modelTextRef;       // reserved (was a text pointer), 0
  uint32_t vendorNameRef;      // reserved (was a text pointer), 0
  uint32_t groupNameRef;       // reserved (the manager's group-name pointer), 0
  uint32_t communityInUseRef;  // reserved (was a text pointer), 0
  uint8_t reserved280[12];
  // --- the counter block (bytes 292..381) ---
  uint16_t busiestPort[kBusiestCounterCount];  // interface index of the busiest port per counter
  uint8_t reserved306[2];
  uint64_t inOctetsPrevious;
  uint64_t inOctetsCurrent;
  uint64_t outOctetsPrevious;
  uint64_t outOctetsCurrent;
  uint32_t inDiscardsPrevious;
  uint32_t inDiscardsCurrent;
  uint32_t inErrorsPrevious;
  uint32_t inErrorsCurrent;
  uint32_t inUnknownPrevious;
  uint32_t inUnknownCurrent;
  uint32_t outDiscardsPrevious;
  uint32_t outDiscardsCurrent;
  uint32_t outErrorsPrevious;
  uint32_t outErrorsCurrent;
  uint8_t healthAlerts;   // kHealth* bits of this search
  uint8_t trafficAlerts;  // kTraffic* bits of this search
  // --- monitoring settings from the hub's slot ---
  uint8_t monitoringOn;          // kMonitorHealth | kMonitorTraffic
  uint8_t mailOn;                // kMonitorHealth | kMonitorTraffic
  uint8_t healthItems;           // kHealth* bits
  uint8_t trafficItems;          // kTraffic* bits
  uint8_t collectTraffic;        // traffic counters are polled only when not 0
  uint8_t temperatureThreshold;  // 20..99, else 0
  uint8_t cpuThreshold;          // percent, 0 when above 99
  uint8_t memoryThreshold;       // percent, 0 when above 99
  uint16_t inOctetsThreshold;    // received bytes, units of 2^30 bytes per poll
  uint16_t outOctetsThreshold;   // sent bytes, same units
  uint8_t inDiscardsThreshold;
  uint8_t inErrorsThreshold;
  uint8_t outDiscardsThreshold;
  uint8_t outErrorsThreshold;
  uint64_t inOctetsThresholdBytes;   // inOctetsThreshold x 2^30
  uint64_t outOctetsThresholdBytes;  // outOctetsThreshold x 2^30
};
#pragma pack(pop)

static_assert(sizeof(SwitchEntry) == 414);
static_assert(offsetof(SwitchEntry, isVirtual) == 3);
static_assert(offsetof(SwitchEntry, groupRegisteredAt) == 4);
static_assert(offsetof(SwitchEntry, registeredAt) == 8);
static_assert(offsetof(SwitchEntry, address) == 12);
static_assert(offsetof(SwitchEntry, mask) == 16);
static_assert(offsetof(SwitchEntry, addressNet) == 24);
static_assert(offsetof(SwitchEntry, key) == 28);
static_assert(offsetof(SwitchEntry, addressText) == 32);
static_assert(offsetof(SwitchEntry, discoveryWord) == 64);
static_assert(offsetof(SwitchEntry, processorPoolMb) == 66);
static_assert(offsetof(SwitchEntry, processorRows) == 68);
static_assert(offsetof(SwitchEntry, processorRowMax) == 69);
static_assert(offsetof(SwitchEntry, discoveryBytes) == 70);
static_assert(offsetof(SwitchEntry, snmpRetries) == 72);
static_assert(offsetof(SwitchEntry, snmpTimeout) == 74);
static_assert(offsetof(SwitchEntry, cpuPercent) == 76);
static_assert(offsetof(SwitchEntry, memoryPercent) == 77);
static_assert(offsetof(SwitchEntry, temperature) == 78);
static_assert(offsetof(SwitchEntry, discoveryByte79) == 79);
static_assert(offsetof(SwitchEntry, groupId) == 80);
static_assert(offsetof(SwitchEntry, switchNumber) == 82);
static_assert(offsetof(SwitchEntry, nextHopNet) == 84);
static_assert(offsetof(SwitchEntry, searchWords88) == 88);
static_assert(offsetof(SwitchEntry, vendorCode) == 104);
static_assert(offsetof(SwitchEntry, cpuCapability) == 106);
static_assert(offsetof(SwitchEntry, memoryCapability) == 107);
static_assert(offsetof(SwitchEntry, forwardingEntries) == 108);
static_assert(offsetof(SwitchEntry, macPortPairs) == 110);
static_assert(offsetof(SwitchEntry, newDevices) == 112);
static_assert(offsetof(SwitchEntry, aliveDevices) == 114);
static_assert(offsetof(SwitchEntry, accessPorts) == 116);
static_assert(offsetof(SwitchEntry, interfaces) == 118);
static_assert(offsetof(SwitchEntry, temperatureCapability) == 120);
static_assert(offsetof(SwitchEntry, newDeviceSeen) == 121);
static_assert(offsetof(SwitchEntry, healthAlertCopy) == 122);
static_assert(offsetof(SwitchEntry, trafficAlertCopy) == 123);
static_assert(offsetof(SwitchEntry, firstDetected) == 124);
static_assert(offsetof(SwitchEntry, lastUpdated) == 128);
static_assert(offsetof(SwitchEntry, memoryUsedBytes) == 132);
static_assert(offsetof(SwitchEntry, readCommunity) == 136);
static_assert(offsetof(SwitchEntry, writeCommunity) == 160);
static_assert(offsetof(SwitchEntry, bridgeMac) == 184);
static_assert(offsetof(SwitchEntry, answeredDescription) == 192);
static_assert(offsetof(SwitchEntry, snmpRequestState) == 193);
static_assert(offsetof(SwitchEntry, recognised) == 194);
static_assert(offsetof(SwitchEntry, snmpRequestId) == 196);
static_assert(offsetof(SwitchEntry, hubGatewayNet) == 200);
static_assert(offsetof(SwitchEntry, memoryFreeBytes) == 204);
static_assert(offsetof(SwitchEntry, searchWords208) == 208);
static_assert(offsetof(SwitchEntry, name) == kSwitchStateBytes);
static_assert(offsetof(SwitchEntry, modelTextRef) == 264);
static_assert(offsetof(SwitchEntry, vendorNameRef) == 268);
static_assert(offsetof(SwitchEntry, groupNameRef) == 272);
static_assert(offsetof(SwitchEntry, communityInUseRef) == 276);
static_assert(offsetof(SwitchEntry, busiestPort) == kSwitchCounterOffset);
static_assert(offsetof(SwitchEntry, inOctetsPrevious) == 308);
static_assert(offsetof(SwitchEntry, inOctetsCurrent) == 316);
static_assert(offsetof(SwitchEntry, outOctetsPrevious) == 324);
static_assert(offsetof(SwitchEntry, outOctetsCurrent) == 332);
static_assert(offsetof(SwitchEntry, inDiscardsPrevious) == 340);
static_assert(offsetof(SwitchEntry, inErrorsPrevious) == 348);
static_assert(offsetof(SwitchEntry, inUnknownPrevious) == 356);
static_assert(offsetof(SwitchEntry, outDiscardsPrevious) == 364);
static_assert(offsetof(SwitchEntry, outErrorsPrevious) == 372);
static_assert(offsetof(SwitchEntry, healthAlerts) == 380);
static_assert(offsetof(SwitchEntry, trafficAlerts) == 381);
static_assert(offsetof(SwitchEntry, monitoringOn) == kSwitchCounterOffset + kSwitchCounterBytes);
static_assert(offsetof(SwitchEntry, mailOn) == 383);
static_assert(offsetof(SwitchEntry, healthItems) == 384);
static_assert(offsetof(SwitchEntry, trafficItems) == 385);
static_assert(offsetof(SwitchEntry, collectTraffic) == 386);
static_assert(offsetof(SwitchEntry, temperatureThreshold) == 387);
static_assert(offsetof(SwitchEntry, cpuThreshold) == 388);
static_assert(offsetof(SwitchEntry, memoryThreshold) == 389);
static_assert(offsetof(SwitchEntry, inOctetsThreshold) == 390);
static_assert(offsetof(SwitchEntry, outOctetsThreshold) == 392);
static_assert(offsetof(SwitchEntry, inDiscardsThreshold) == 394);
static_assert(offsetof(SwitchEntry, inErrorsThreshold) == 395);
static_assert(offsetof(SwitchEntry, outDiscardsThreshold) == 396);
static_assert(offsetof(SwitchEntry, outErrorsThreshold) == 397);
static_assert(offsetof(SwitchEntry, inOctetsThresholdBytes) == 398);
static_assert(offsetof(SwitchEntry, outOctetsThresholdBytes) == 406);

}  // namespace kestrin
