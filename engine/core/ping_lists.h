#pragma once
// The address lists of the reachability probes and the ARP harvest table. They are filled by one
// search phase and read by the search in its following steps; the next search overwrites them.
// Written and read only by the search thread, under DataLock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin {

// PingListEntry::sent.
inline constexpr uint8_t kPingNotSent = 0;
inline constexpr uint8_t kPingSent = 1;
inline constexpr uint8_t kPingTaken = 255;  // the search copied the entry into a device

// The ICMP answer state of a list entry, and the ICMP answer mark of a device.
inline constexpr uint8_t kIcmpNotSent = 0;
inline constexpr uint8_t kIcmpAnswered = 1;  // an echo reply came back
inline constexpr uint8_t kIcmpUnanswered = 2;
inline constexpr uint8_t kIcmpArpOnly = 4;  // no echo reply, but the address is in the ARP table

struct PingListEntry {
  uint32_t addressNet;  // IPv4 address, network byte order
  uint8_t sent;         // kPingNotSent, kPingSent, kPingTaken
  uint8_t answer;       // kIcmpNotSent, kIcmpAnswered, kIcmpUnanswered, kIcmpArpOnly
  uint8_t reserved[2];
  char addressText[16];  // stored-address list only: the device list record's address text
};
static_assert(sizeof(PingListEntry) == 24);
static_assert(offsetof(PingListEntry, addressText) == 8);

struct ArpHarvestEntry {
  uint32_t addressNet;   // network byte order
  uint32_t addressHost;  // host byte order: the sort key
  uint32_t switchKey;    // host-order address of the virtual hub
  uint8_t one;           // 1
  uint8_t answer;        // kIcmpAnswered or kIcmpArpOnly
  uint8_t reserved14[2];
  uint16_t groupId;       // of the hub; the search sets 0xFFFF once it has taken the entry
  uint16_t switchNumber;  // of the hub
  uint8_t reserved20[16];
  uint8_t mac[6];
  uint8_t reserved42[2];
};
static_assert(sizeof(ArpHarvestEntry) == 44);
static_assert(offsetof(ArpHarvestEntry, groupId) == 16);
static_assert(offsetof(ArpHarvestEntry, mac) == 36);

// The stored addresses of device_list.all (StoredAddressPing), the addresses of a virtual hub's
// range actually pinged (IcmpRangePing), and the harvest of that range (ArpHarvest). Each list
// is as long as its count of entries.
extern std::vector<PingListEntry> StoredPingList;
extern std::vector<PingListEntry> RangePingList;
extern std::vector<ArpHarvestEntry> ArpHarvestTable;

}  // namespace kestrin
