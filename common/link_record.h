#pragma once
// The linked-device file of a hub, "%08X.SW.LINK" in the Devs folder (the hub's key, see
// engine_files.h): one 256-byte record per device seen behind the hub, in the order the hub
// reported them. The hub poll (or, for a virtual hub, the search's ARP harvest) writes the MAC
// and zeroes the rest; the device-file writer fills in the names afterwards; the manager's port
// map reads it.

#include <cstddef>
#include <cstdint>

namespace kestrin {

inline constexpr char kSwitchLinkSuffix[] = ".SW.LINK";

#pragma pack(push, 1)
struct LinkRecord {
  uint8_t mac[8];    // 6 bytes, then 2 zero
  char dnsName[48];  // Shift_JIS, NUL-terminated inside the field
  char netbiosName[16];
  char workgroup[16];    // the offsets of the fields around it leave it 16 bytes
  char osText[32];  // OS or model text
  char vendorName[120];
  uint8_t notStored;     // 1 = the device is not yet in the stored device list
  uint8_t reserved[15];  // 0
};
#pragma pack(pop)
static_assert(sizeof(LinkRecord) == 256);
static_assert(offsetof(LinkRecord, dnsName) == 8);
static_assert(offsetof(LinkRecord, netbiosName) == 56);
static_assert(offsetof(LinkRecord, workgroup) == 72);
static_assert(offsetof(LinkRecord, osText) == 88);
static_assert(offsetof(LinkRecord, vendorName) == 120);
static_assert(offsetof(LinkRecord, notStored) == 240);

}  // namespace kestrin
