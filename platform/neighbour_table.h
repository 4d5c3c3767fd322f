#pragma once
// The IPv4 neighbour (ARP) table and the interface table of the calling thread's network
// namespace, read and changed over route netlink, in the shape of the IP helper's rows: what the
// engine's probes expect of "the ARP table", "flush the ARP cache" and "the interface table".

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::platform {

// Row types of the ARP table.
inline constexpr uint32_t kIpNetTypeOther = 1;
inline constexpr uint32_t kIpNetTypeInvalid = 2;  // incomplete or failed: no usable MAC
inline constexpr uint32_t kIpNetTypeDynamic = 3;
inline constexpr uint32_t kIpNetTypeStatic = 4;  // permanent or no-ARP (no MAC) entries

struct IpNetRow {
  uint32_t interfaceIndex = 0;
  uint32_t physicalAddressLength = 0;  // 0 when the entry names no link-layer address
  uint8_t physicalAddress[8] = {};
  uint32_t addressNet = 0;  // IPv4 address, network byte order
  uint32_t type = kIpNetTypeOther;
};

// Interface types, as the interface table names them.
inline constexpr uint32_t kInterfaceTypeOther = 1;
inline constexpr uint32_t kInterfaceTypeEthernet = 6;
inline constexpr uint32_t kInterfaceTypeLoopback = 24;

struct InterfaceRow {
  uint32_t index = 0;
  uint32_t type = kInterfaceTypeOther;
  std::string name;
};

// Reads the IPv4 neighbour table. Returns 0, or the Windows error (the rows are then empty).
uint32_t IpNetTableRead(std::vector<IpNetRow>& rows);

// Reads the IPv4 neighbour entry of `addressNet` on the interface `interfaceIndex` alone, with one
// request rather than a read of the whole table. Returns 0, or the Windows error (2: no such entry
// or interface).
uint32_t IpNetEntryRead(uint32_t interfaceIndex, uint32_t addressNet, IpNetRow& row);

// Deletes the dynamic entries (every entry that is neither permanent nor no-ARP) of one
// interface. Entries that vanish meanwhile are no failure. Returns 0 or the first Windows error.
uint32_t IpNetTableFlush(uint32_t interfaceIndex);

// Reads the interface table: every link, with Ethernet-framed links (bridges, veth, macvlan and
// wireless links included) as kInterfaceTypeEthernet. Returns 0 or the Windows error.
uint32_t InterfaceTableRead(std::vector<InterfaceRow>& rows);

}  // namespace kestrin::platform
