#pragma once
// Where the engine learns about the machine's network adapters: the interfaces of
// /sys/class/net, their IPv4 addresses (getifaddrs), the IPv4 routes (netlink), the resolver's
// name servers (resolv.conf) and the DHCP leases. Every source can be replaced, so that tests can
// describe a machine of their own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrin {

// The configuration value (in the engine's registry section) that names the interface to use.
inline constexpr char kValueAdapter[] = "Adapter";

// One interface as /sys/class/net shows it.
struct InterfaceFacts {
  std::string name;
  uint32_t index = 0;
  uint8_t mac[6] = {};
  bool hasMac = false;              // a 6-byte hardware address other than all zero
  uint32_t hardwareType = 0;        // ARPHRD_* of the "type" file
  bool up = false;                  // IFF_UP
  bool operational = false;         // operstate "up", or "unknown" with IFF_RUNNING
  bool loopback = false;            // IFF_LOOPBACK or ARPHRD_LOOPBACK
  uint64_t speedBitsPerSecond = 0;  // 0 when the driver does not report a speed
  std::string driver;               // kernel driver, else the device type, else empty
};

// The first IPv4 address of an interface, network byte order.
struct InterfaceAddress {
  std::string name;
  uint32_t addressNet = 0;
  uint32_t maskNet = 0;
};

// One IPv4 route of the main table, network byte order.
struct RouteEntry {
  uint32_t destinationNet = 0;
  uint8_t prefixLength = 0;
  uint32_t gatewayNet = 0;
  uint32_t outIndex = 0;
  uint32_t metric = 0;
};

struct AdapterSources {
  std::string sysClassNet = "/sys/class/net";
  // The first file that names a name server other than a loopback stub is used.
  std::vector<std::string> resolvConfFiles = {"/etc/resolv.conf",
                                              "/run/systemd/resolve/resolv.conf"};
  std::vector<std::string> leaseFolders = {"/var/lib/dhcp", "/var/lib/dhclient",
                                           "/run/systemd/netif/leases", "/var/lib/NetworkManager"};
  std::function<std::vector<InterfaceAddress>()> addresses;  // null: getifaddrs
  std::function<std::vector<RouteEntry>()> routes;           // null: a netlink dump
  std::string hostName;                                      // empty: the machine's
  std::string adapterName;  // the configured interface; empty: choose one
};

// The machine's sources, with the interface named by the configuration's "Adapter" value.
AdapterSources SystemAdapterSources();

// The interfaces under sysClassNet, in index order. False (with the Windows error in *errOut)
// when the folder cannot be listed; an interface whose files cannot be read is left out.
bool InterfacesRead(const std::string& sysClassNet, std::vector<InterfaceFacts>& out,
                    uint32_t* errOut);

// The machine's IPv4 addresses and routes.
std::vector<InterfaceAddress> SystemAddressesRead();
std::vector<RouteEntry> SystemRoutesRead();

// The route that carries traffic to `destinationNet`: the longest matching prefix, then the
// lowest metric; null when none matches.
const RouteEntry* RouteLookup(const std::vector<RouteEntry>& routes, uint32_t destinationNet);

}  // namespace kestrin
