#pragma once
// The local network adapters as the engine sees them, and the one adapter it works through.
//
// AdapterInfoRead lists the adapters (interfaces with a 6-byte hardware address; the loopback
// interface and interfaces without a MAC are never listed), chooses one by the rule below and
// fills an AdapterInfoBlock with the chosen adapter first. The rule: consider the physical
// adapters, or the virtual ones (by vendor prefix of the MAC) when there is no physical one; of
// those that are up, operational and hold an IPv4 address, take the fastest whose first DNS
// server is the system's preferred one, or the fastest when the system names no DNS server, or,
// when none matched, the fastest of them. An "Adapter" value in the configuration names the
// interface to use instead.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/host/adapter_sources.h"
#include "platform/neighbour_table.h"

namespace kestrin {

// Results of AdapterInfoRead and AdapterAddressGet.
inline constexpr int kAdapterNone = -2;               // no adapter
inline constexpr int kAdapterListFailed = -881;       // the adapter list cannot be read
inline constexpr int kAdapterEntryFailed = -885;      // an interface entry cannot be read
inline constexpr int kAdapterSettingsFailed = -886;   // an adapter's settings cannot be read
inline constexpr int kAdapterNoneUp = -889;           // no adapter administratively up
inline constexpr int kAdapterNoneOperational = -890;  // none up and operational; no address
inline constexpr int kAdapterNotChosen = -891;        // AdapterAddressGet: no adapter was chosen

// AdapterInfoRead modes.
inline constexpr int kAdapterModeAll = 1;
inline constexpr int kAdapterModePhysical = 3;
// Any other mode: only the adapters that are up and operational.

inline constexpr uint8_t kAdapterPhysical = 1;
inline constexpr uint8_t kAdapterVirtual = 2;
inline constexpr uint32_t kAdminUp = 1;
inline constexpr uint32_t kAdminDown = 2;
inline constexpr uint32_t kOperOperational = 5;
inline constexpr uint32_t kOperNonOperational = 1;

// One adapter. Address texts are "a.b.c.d", empty when absent.
struct AdapterRecord {
  uint32_t interfaceIndex = 0;  // low 16 bits of the interface index
  uint8_t kind = kAdapterPhysical;
  uint32_t interfaceType = platform::kInterfaceTypeOther;  // as the interface table names it
  uint32_t mediaSubtype = 0;
  uint64_t speed = 0;  // bits per second, 0 when unknown
  uint32_t adminStatus = kAdminDown;
  uint32_t operStatus = kOperNonOperational;
  uint8_t mac[8] = {};
  std::string name;            // the interface name
  std::string description;     // the driver, else the interface name
  std::string connectionName;  // the interface name
  std::string domain;
  std::string ipAddress;
  std::string subnetMask;
  std::string dhcpServer;
  std::string dnsServer1;
  std::string dnsServer2;
  std::string gateway;
  bool domainFromDhcp = false;
};

struct AdapterInfoBlock {
  std::string hostName;
  std::string domain;       // the chosen adapter's
  std::string addressText;  // the chosen adapter's
  std::string maskText;
  std::string furtherAddressText;
  uint32_t recordCount = 0;
  uint32_t chosenIndex = 0;            // interface index of the chosen adapter, 0 when none
  std::vector<AdapterRecord> records;  // the chosen adapter first
};

// The MAC prefixes of virtual network adapters.
bool IsVirtualAdapterMac(const uint8_t mac[6]);

// Lists the adapters, chooses one and, with a block, copies the records that the mode asks for
// (at most `capacity`); *count receives how many records the mode admits (with a block: how many
// were copied). Returns 0, kAdapterNone, kAdapterNoneUp, kAdapterNoneOperational or
// kAdapterListFailed (Windows error in *errOut).
int AdapterInfoRead(int mode, uint32_t capacity, uint32_t* count, AdapterInfoBlock* block,
                    uint32_t* errOut, const AdapterSources& sources = SystemAdapterSources());

// The chosen adapter's address and mask texts: 0, kAdapterNotChosen, or kAdapterNoneOperational
// when it holds no address.
int AdapterAddressGet(std::string& address, std::string& mask);

}  // namespace kestrin
