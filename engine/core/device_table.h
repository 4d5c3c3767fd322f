#pragma once
// The engine's device table: one DeviceEntry per device found by the running or the last search.
//
// The table is allocated once at start and reused from its start by every search. It holds
// kDeviceTableCapacity devices; the hub poll may append up to kDeviceOverflowSlots more and then
// marks as many entries deleted as exceed the capacity, so at most kDeviceTableSlots entries are
// ever in use, and at most kDeviceTableCapacity of them not deleted. Each entry carries its own
// text pool block, zeroed when the entry is created.
//
// Writers: the search thread and its probe workers while the search holds DataLock (each probe
// worker only the entries whose workerNumber is its own). Readers between searches: the server
// monitors and the maintenance requests.

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/device_list_record.h"
#include "engine/core/snmp_request_state.h"
#include "engine/core/switch_entry.h"

namespace kestrin {

struct HostResourceTables;  // engine/device_poll/host_resource_tables.h

inline constexpr int kDeviceTableCapacity = 4000;
inline constexpr int kDeviceOverflowSlots = 1000;
inline constexpr int kDeviceTableSlots = kDeviceTableCapacity + kDeviceOverflowSlots;

// Bits of DeviceEntry::foundBy.
inline constexpr uint8_t kFoundByHub = 0x01;  // a hub's forwarding table or the ARP harvest
inline constexpr uint8_t kFoundStoredNotSeen = 0x02;
inline constexpr uint8_t kFoundWithoutAddress = 0x04;  // still without an address after the poll
inline constexpr uint8_t kFoundAddressFromList = 0x08;
inline constexpr uint8_t kFoundAddressTaken = 0x10;  // stored address now held by another device
inline constexpr uint8_t kFoundAnswered = 0x20;      // answered ICMP or TCP
inline constexpr uint8_t kFoundHubNotRecognised = 0x40;

// Bits of DeviceEntry::addressFlags.
inline constexpr uint8_t kAddressFromList = 0x80;
inline constexpr uint8_t kAddressHeldByOther = 0x40;
inline constexpr uint8_t kAddressChanged = 0x01;  // differs from the stored address

// Bit of DeviceEntry::flags: an excluded device or a hub's own entry, never probed.
inline constexpr uint8_t kDeviceExcluded = 0x80;
// Bit of DeviceEntry::flags: classified by its maker or by its SNMP description.
inline constexpr uint8_t kDeviceClassified = 0x01;
// DeviceEntry::flags of a printer or a UPS that answered as one over SNMP ('A').
inline constexpr uint8_t kDeviceSnmpPrinterOrUps = 0x41;

// DeviceEntry::storedState.
inline constexpr uint8_t kStoredNew = 0;
inline constexpr uint8_t kStoredSeen = 1;
inline constexpr uint8_t kStoredNotSeen = 2;

// Index of DeviceEntry::probeResults and of the probe pairs in probeMarks.
enum DeviceProbe : int { kProbeIcmp, kProbeNetbios, kProbeServerInfo, kProbeSnmp, kProbeCount };
// Index of DeviceEntry::selectionMarks: what a later phase of the search is to do with the device.
enum DeviceSelection : int {
  kSelectSysDescr = 2,    // send the SNMP system-description request
  kSelectSnmpPoll = 3,    // poll by SNMP (printer, UPS, host resources)
  kSelectUnixBanner = 4,  // probe the telnet port for a UNIX banner
  kSelectHostAnswered = 5,
  kSelectClientReport = 6,
  kSelectionCount = 7
};
// Values of DeviceEntry::probeResults.
inline constexpr uint8_t kProbeAnswered = 1;
inline constexpr uint8_t kProbeNoAnswer = 2;
inline constexpr uint8_t kProbeError = 3;

// DeviceEntry::portInfoSource of a device that only the ARP table showed.
inline constexpr uint8_t kPortInfoArpOnly = 3;
// A port list slot without a port.
inline constexpr uint16_t kNoPort = 0xFFFF;
// DeviceEntry::workerNumber of a device no probe worker takes.
inline constexpr uint16_t kNotEligible = 0xFFFF;
// Added to the table index and the search time to form DeviceEntry::deviceId.
inline constexpr uint32_t kDeviceIdBase = 0x40000000;

// The device's text pool block: five texts at fixed places.
struct DeviceTextPool {
  char administratorName[40];
  char vendorName[80];
  char systemDescription[80];  // the SNMP system description
  char userText[40];
  char macText[36];  // "%02X-%02X-%02X-%02X-%02X-%02X"
};
static_assert(sizeof(DeviceTextPool) == 276);
static_assert(offsetof(DeviceTextPool, vendorName) == 40);
static_assert(offsetof(DeviceTextPool, systemDescription) == 120);
static_assert(offsetof(DeviceTextPool, userText) == 200);
static_assert(offsetof(DeviceTextPool, macText) == 240);

// One device. In memory only: the device files have their own records. Texts are Shift_JIS,
// NUL-terminated within their width.
struct DeviceEntry {
  uint8_t mac[8];        // 6-byte MAC and two 0 bytes
  char addressText[16];  // "%d.%d.%d.%d": where probes and SNMP requests go
  char secondText[16];   // copied into the device list record
  uint32_t memoryMb;     // the agent's memory size in KB / 1,024, rounded up
  uint32_t diskTotal;    // sum over the disks
  uint32_t diskUsed;     // sum over the disks
  uint32_t addressNet;   // 0 = no IPv4 address
  uint32_t addressHost;  // sort key of the device list
  uint32_t addressHostCopy;
  uint8_t addressFlags;       // kAddressFromList, kAddressHeldByOther
  uint8_t portInfoSource;     // kPortInfoArpOnly, or as stored
  uint8_t descriptionSource;  // 1 a network maker in the system description, 3 Linux
  uint8_t portCount;          // hub ports the MAC was learned on
  uint16_t portList[5];       // interface indexes, ascending, kNoPort = none
  uint8_t type;               // device class
  uint8_t subtype;
  uint8_t role;       // 1 workstation, 2 server, 3 domain controller or master browser, 4 backup DC
  uint8_t classCode;  // vendor class of the poller, 1 printer, 2 UPS
  uint8_t storedState;  // kStoredNew / kStoredSeen / kStoredNotSeen
  uint8_t foundBy;      // kFound* bits
  uint8_t
      serviceBits;  // 2 DHCP, 4 first DNS, 8 second DNS, 0x10 FTP, 0x20 SMTP, 0x40 POP3, 0x80 HTTP
  uint8_t serviceBits2;        // bit 0 Telnet
  uint8_t hubCount;            // hubs whose forwarding tables hold the MAC
  uint8_t virtualNic;          // 1 = the vendor prefix names a virtual network adapter
  uint16_t switchNumbers[26];  // the reporting hub first, 0 = empty
  uint16_t sizeCodes[2];       // memory and disk size codes (bit 15: divided once more)
  uint16_t hostAlertBits;      // 1 CPU, 2 memory, 4 processes, 16 a disk
  uint16_t processThreshold;
  uint8_t cpuThreshold;
  uint8_t memoryThreshold;
  uint8_t storageThreshold;
  uint16_t processorRows;  // at most 200
  uint16_t storageRows;    // at most 100
  uint16_t sizeUnit;       // 1000 or 1024
  // Printer counters, UPS values or host-resource values (kHostValue* places).
  uint8_t valueBlock[16];
  uint8_t alive;  // 1 = answered a probe or is in the ARP table
  uint8_t selectionMarks[kSelectionCount];
  uint8_t tcpResults[8];  // one per service slot
  uint32_t searchTime;    // start of the search that built the table
  uint32_t deviceId;      // index + searchTime + kDeviceIdBase
  uint16_t groupId;       // of the hub that reported the device
  uint16_t switchNumber;  // of that hub
  uint32_t switchKey;     // that hub's key
  uint32_t firstSeen;     // seconds since 2000
  uint32_t lastSeen;
  uint32_t whiteListedAt;
  uint32_t seenCount;    // searches that saw the device, 1 when new
  uint8_t status;        // 1..6
  uint8_t flags;         // 0x80 excluded or a hub's own entry; 1 classified; 'A' printer or UPS
  uint8_t registration;  // kRegistration* (common/device_list_record.h)
  // Bytes 11..14 of the device list record: the first is 1 for devices created by this search
  // and not stored before, the other three are carried from the stored record.
  uint8_t statusCopies[4];
  uint16_t workerNumber;                // probe worker, kNotEligible
  uint8_t printerMaker;                 // 1 = the vendor name names a printer maker
  uint8_t netbiosFoundBy;               // 2 = the MAC came from a NetBIOS answer
  uint8_t probeResults[kProbeCount];    // kProbeAnswered / kProbeNoAnswer / kProbeError
  uint8_t probeMarks[2 * kProbeCount];  // per probe: sent mark, answer state
  uint8_t deleted;                      // 1 = removed
  uint8_t hostResourceBytes[2];         // [kHostDiskCountByte]: disks of the last summary
  uint16_t snmpRetries;
  uint16_t snmpTimeout;          // hundredths of a second
  SnmpRequestState snmpRequest;  // state and id of the device's SNMP request in flight
  char community[24];            // empty: the built-in read community
  char dnsName[48];
  // The server information a Windows or Samba host gave (valid when its answer mark is 1).
  uint16_t serverPlatformId;  // 500 for NT-based servers
  uint8_t serverVersionMajor;
  uint8_t serverVersionMinor;
  uint32_t serverTypeBits;  // SV_TYPE_* bits
  char osText[32];          // a UPS's maker
  char netbiosName[16];     // a UPS's software version or serial
  char workgroup[32];       // a UPS's model
  DeviceTextPool texts;
  // The tables the host-resource parsers fill for this device during one query or sample.
  HostResourceTables* hostTables;
  uint32_t slotFields[4];  // a server monitor's copy: request counter, session, entity, event
};

// Places of the host-resource values: u16 processes and u16 users in the value block, then CPU %,
// memory % and disk % (the three bytes after them are reserved); the disk count in the
// host-resource bytes. The search's answered mark is selectionMarks[kSelectHostAnswered].
inline constexpr size_t kHostValueProcesses = 0;
inline constexpr size_t kHostValueUsers = 2;
inline constexpr size_t kHostValueCpu = 4;
inline constexpr size_t kHostValueMemory = 5;
inline constexpr size_t kHostValueDisk = 6;
inline constexpr size_t kHostDiskCountByte = 0;

// The table: kDeviceTableSlots entries once DeviceTableAllocate has run, and the count in use.
extern std::span<DeviceEntry> DeviceTable;
extern int DeviceCount;

// The sent mark and the answer state of probe `probe` in the device's probe marks.
inline uint8_t& ProbeSentMark(DeviceEntry& device, DeviceProbe probe) {
  return device.probeMarks[2 * probe];
}
inline uint8_t& ProbeAnswerMark(DeviceEntry& device, DeviceProbe probe) {
  return device.probeMarks[2 * probe + 1];
}

// Allocates the table (all entries zero). False when the memory cannot be had.
bool DeviceTableAllocate();
void DeviceTableFree();

// The entries of the table that are not marked deleted: the devices the search keeps (the hub
// poll's overflow marks the entries past the capacity deleted, and no file gets them).
int DeviceTableLiveCount();

// Zeroes entry `index` (its text pool included) and gives it its device id and search time.
DeviceEntry& DeviceEntryCreate(int index, uint32_t searchTime);

// Fills a created entry with the fixed values of a device that only a virtual hub's ARP harvest
// found: found and alive, status 1, one hub, an ARP-only port list, the hub's identity, and the
// ICMP probe sent with `icmpAnswer` (1 answered the range ping, 4 only in the ARP table) as its
// answer mark and result.
void DeviceEntryFromArpHarvest(DeviceEntry& entry, const uint8_t mac[6], uint32_t addressNet,
                               uint8_t icmpAnswer, const SwitchEntry& hub);

}  // namespace kestrin
