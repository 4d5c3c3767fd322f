#pragma once
// What the resolver and the DHCP clients wrote down: the name servers and search domain of
// resolv.conf, and each interface's DHCP lease (server, name servers, domain). Both are outside
// input; every parser here takes any bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct ResolverSettings {
  std::vector<uint32_t> nameservers;  // IPv4, network byte order, in file order
  std::string domain;                 // "domain", else the first "search" entry
};

struct DhcpLease {
  std::string interfaceName;    // empty when the lease names its interface by index
  uint32_t interfaceIndex = 0;  // 0 when it names it by name
  uint32_t serverNet = 0;       // the DHCP server
  std::vector<uint32_t> nameserversNet;
  std::string domain;
};

// An IPv4 address text ("a.b.c.d") in network byte order; 0 when it is not one.
uint32_t Ipv4TextToNet(std::string_view text);
// True for 127.0.0.0/8.
bool IsLoopbackNet(uint32_t addressNet);

// resolv.conf: "nameserver", "domain" and "search" lines. IPv6 servers are left out.
ResolverSettings ResolvConfParse(std::string_view text);

// The leases of one file. `fileName` tells the interface of a file in the KEY=VALUE form
// (systemd-networkd: the interface index; NetworkManager: "...-<interface>.lease"); the dhclient
// form names it inside each "lease { }" block. Later leases of a file come after earlier ones.
std::vector<DhcpLease> DhcpLeaseParse(std::string_view text, std::string_view fileName);

// The first file of the list whose parse yields a name server that is not a loopback address
// (a local caching stub such as 127.0.0.53 does not tell which network the real servers are on);
// with none such, the first readable file.
ResolverSettings ResolverSettingsRead(const std::vector<std::string>& files);

// Every lease of every regular file directly inside the folders, in folder order and, within a
// folder, in file-name order, so that a later lease for an interface overrides an earlier one.
std::vector<DhcpLease> DhcpLeasesRead(const std::vector<std::string>& folders);

}  // namespace kestrin
