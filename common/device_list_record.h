#pragma once
// DeviceListRecord: one device of "device_list.all" (kDeviceListFileName, installation folder),
// a plain array of 340-byte records sorted ascending by the host-order address at byte 52. The
// alert list ("alert_dev.List") uses the first 296 bytes of the same layout as the head of each
// of its records, with bytes 0..7 filled (common/alert_device_record.h). Little-endian; texts
// Shift_JIS, NUL-terminated inside their fields; times are seconds since 2000-01-01 local time.
//
// Writers: the engine's search (every field) and white-list application (bytes 10 and 32); the
// manager sets bytes 10 and 32 when it makes a device regular.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text_field.h"

namespace kestrin {

inline constexpr uint32_t kDeviceListRecordBytes = 340;
// Files of this size or less hold no record.
inline constexpr uint32_t kDeviceListEmptyBytes = 304;
// The most records, and so bytes, of "device_list.all" that either program reads: the file keeps
// every device ever stored and grows with every new MAC, and the bound lies far above any real
// site (a search's device table holds 4,000 devices) while keeping a file someone filled without
// limit from exhausting memory. The engine leaves a longer list alone rather than read it cut; the
// manager reads as far as the engine does.
inline constexpr uint32_t kDeviceListMaxRecords = 200000;
inline constexpr uint32_t kDeviceListMaxBytes = kDeviceListMaxRecords * kDeviceListRecordBytes;

// Whether a list of `records` records is at its bound: a new device finds no room.
inline bool DeviceListAtBound(uint64_t records) { return records >= kDeviceListMaxRecords; }

// Values of the status byte.
enum DeviceStatus : uint8_t {
  kStatusAlive = 1,
  kStatusNotAlive = 2,
  kStatusNotSeen = 3,          // stored earlier, not seen in this search
  kStatusNoAddress = 4,        // not alive, and the hub poll found no address for it
  kStatusAddressTaken = 5,     // its stored address is now held by another device
  kStatusHubNotAnswering = 6,  // its hub did not answer in this search
  kStatusAddressReused = 7,    // alert list only: not seen, its address used by another device
};

// Values of the registration byte (10).
inline constexpr uint8_t kRegistrationAlert = 0;        // not registered: an alert device
inline constexpr uint8_t kRegistrationWhiteListed = 1;  // white-listed by a search
inline constexpr uint8_t kRegistrationRegular = 2;      // made regular in the manager
inline constexpr uint8_t kRegistrationApplied = 3;      // white-listed on request ("S42")
inline constexpr uint8_t kRegistrationHubMac = 8;       // a registered hub's own MAC

// Bits of the service bytes (88, 89).
inline constexpr uint8_t kServiceGateway = 0x01;
inline constexpr uint8_t kServiceDhcp = 0x02;
inline constexpr uint8_t kServiceDns1 = 0x04;
inline constexpr uint8_t kServiceDns2 = 0x08;
inline constexpr uint8_t kServiceFtp = 0x10;
inline constexpr uint8_t kServiceSmtp = 0x20;
inline constexpr uint8_t kServicePop3 = 0x40;
inline constexpr uint8_t kServiceHttp = 0x80;
inline constexpr uint8_t kService2Telnet = 0x01;

#pragma pack(push, 1)
struct DeviceListRecord {
  uint16_t alertLength;    // 0; in the alert list the record's length (head and text)
  uint8_t alertFoundBy;    // 0; in the alert list the device's found-by bits
  uint8_t firstStoredNow;  // 1 = first stored by the latest search (alert list: new to both lists)
  uint32_t alertSizeWord;  // 0; in the alert list the device's host-resource size word
  uint8_t status;          // DeviceStatus
  uint8_t flags;           // 0x80 excluded, 1 classified by maker
  uint8_t registration;    // 0 alert device, 1/2/3 white-listed or regular, 8 a hub's own MAC
  uint8_t createdNow;      // 1 = created by the latest search and not stored before
  uint8_t carried[3];      // kept as stored
  uint8_t virtualNic;      // 1 = virtual network adapter
  uint32_t registeredAt;   // search time at which the device was first stored
  uint32_t deviceId;       // given once, unique among the stored devices (StoredDeviceKey)
  uint32_t firstSeen;
  uint32_t lastAlive;
  uint32_t whiteListedAt;
  uint32_t seenCount;
  uint16_t groupId;
  uint16_t switchNumber;
  uint32_t switchKey;        // host-order address of the hub
  uint32_t addressNet;       // IPv4 address, network order (0 = none)
  uint32_t addressHost;      // sort key
  uint32_t addressHostLast;  // as last taken from the device
  uint8_t addressChange;     // 1 changed, 0x40 held by another device, 0x80 from the stored list
  uint8_t portInfoSource;
  uint8_t descriptionSource;
  uint8_t portCount;
  uint8_t type;  // OsClass type
  uint8_t subtype;
  uint8_t role;
  uint8_t classCode;
  uint8_t hostResourceBytes[2];
  uint16_t portList[5];  // ifIndex values, 0xFFFF = none
  uint8_t zero80[3];
  uint8_t clientReports;    // 1 = client disk reports exist
  uint8_t probeResults[4];  // ICMP, NetBIOS, server information, SNMP
  uint8_t serviceBits;
  uint8_t serviceBits2;
  uint8_t mergeMark;  // 0 in the file
  uint8_t hubCount;
  uint16_t switchNumbers[26];
  uint8_t currentValues[16];
  uint8_t previousValues[16];
  uint8_t mac[8];  // 6 used, 2 zero
  char addressText[16];
  char secondText[16];
  uint32_t hostResourceValue1;
  uint32_t hostResourceValue2;
  uint8_t hostResourcesAnswered;
  uint8_t zero225[31];
  char firstSeenText[20];  // "%04d/%02d/%02d %02d:%02d:%02d"
  char lastAliveText[20];
  uint8_t zero296[44];
};
#pragma pack(pop)
static_assert(sizeof(DeviceListRecord) == kDeviceListRecordBytes);
static_assert(offsetof(DeviceListRecord, alertFoundBy) == 2);
static_assert(offsetof(DeviceListRecord, firstStoredNow) == 3);
static_assert(offsetof(DeviceListRecord, alertSizeWord) == 4);
static_assert(offsetof(DeviceListRecord, status) == 8);
static_assert(offsetof(DeviceListRecord, registration) == 10);
static_assert(offsetof(DeviceListRecord, createdNow) == 11);
static_assert(offsetof(DeviceListRecord, deviceId) == 20);
static_assert(offsetof(DeviceListRecord, whiteListedAt) == 32);
static_assert(offsetof(DeviceListRecord, virtualNic) == 15);
static_assert(offsetof(DeviceListRecord, registeredAt) == 16);
static_assert(offsetof(DeviceListRecord, groupId) == 40);
static_assert(offsetof(DeviceListRecord, addressNet) == 48);
static_assert(offsetof(DeviceListRecord, addressHost) == 52);
static_assert(offsetof(DeviceListRecord, addressChange) == 60);
static_assert(offsetof(DeviceListRecord, type) == 64);
static_assert(offsetof(DeviceListRecord, hostResourceBytes) == 68);
static_assert(offsetof(DeviceListRecord, portList) == 70);
static_assert(offsetof(DeviceListRecord, clientReports) == 83);
static_assert(offsetof(DeviceListRecord, probeResults) == 84);
static_assert(offsetof(DeviceListRecord, serviceBits) == 88);
static_assert(offsetof(DeviceListRecord, mergeMark) == 90);
static_assert(offsetof(DeviceListRecord, hubCount) == 91);
static_assert(offsetof(DeviceListRecord, switchNumbers) == 92);
static_assert(offsetof(DeviceListRecord, currentValues) == 144);
static_assert(offsetof(DeviceListRecord, previousValues) == 160);
static_assert(offsetof(DeviceListRecord, mac) == 176);
static_assert(offsetof(DeviceListRecord, addressText) == 184);
static_assert(offsetof(DeviceListRecord, secondText) == 200);
static_assert(offsetof(DeviceListRecord, hostResourceValue1) == 216);
static_assert(offsetof(DeviceListRecord, hostResourceValue2) == 220);
static_assert(offsetof(DeviceListRecord, hostResourcesAnswered) == 224);
static_assert(offsetof(DeviceListRecord, firstSeenText) == 256);
static_assert(offsetof(DeviceListRecord, lastAliveText) == 276);
static_assert(offsetof(DeviceListRecord, zero296) == 296);

// What tells one stored device from another when records of the two lists, or a record and a
// selected row, are paired: its id and its MAC. The engine gives a new device an id that no
// stored device holds, but lists written before it checked the stored ids may give one id to
// several devices, and the MAC keeps them apart.
struct StoredDeviceKey {
  uint32_t deviceId = 0;
  uint8_t mac[6] = {};

  bool operator==(const StoredDeviceKey&) const = default;
};

inline StoredDeviceKey StoredDeviceKeyOf(const DeviceListRecord& record) {
  StoredDeviceKey key;
  key.deviceId = record.deviceId;
  for (size_t i = 0; i < sizeof key.mac; ++i) key.mac[i] = record.mac[i];
  return key;
}

// The six bytes of a MAC as one number, to find stored records by their MAC in a hash or a sorted
// table.
inline uint64_t StoredMacKey(const uint8_t* mac) {
  uint64_t key = 0;
  for (size_t i = 0; i < 6; ++i) key = (key << 8) | mac[i];
  return key;
}

// The address a device shows wherever it is listed, in the manager's lists and in the exported and
// mailed device lists alike: its address text, or nothing while its address is not known (the
// engine writes "0.0.0.0" for a device whose address another device now holds).
inline std::string_view DeviceAddressText(const DeviceListRecord& record) {
  const std::string_view text = FieldText(record.addressText);
  return text == "0.0.0.0" ? std::string_view() : text;
}

}  // namespace kestrin
