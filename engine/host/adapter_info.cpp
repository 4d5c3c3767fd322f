#include "engine/host/adapter_info.h"

#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "engine/host/resolver_files.h"

namespace kestrin {
namespace {

// The chosen adapter's texts, remembered for AdapterAddressGet.
std::mutex chosenLock;
bool chosen = false;
std::string chosenAddress;
std::string chosenMask;

std::string NetToText(uint32_t addressNet) {
  if (addressNet == 0) return {};
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  address.s_addr = addressNet;
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

struct Candidate {
  AdapterRecord record;
  uint32_t addressNet = 0;
  uint32_t dns1Net = 0;
};

// The DHCP lease of an interface: the last one that names it.
const DhcpLease* LeaseOf(const std::vector<DhcpLease>& leases, const InterfaceFacts& facts) {
  const DhcpLease* found = nullptr;
  for (const DhcpLease& lease : leases) {
    if (lease.interfaceName == facts.name ||
        (lease.interfaceIndex != 0 && lease.interfaceIndex == facts.index)) {
      found = &lease;
    }
  }
  return found;
}

Candidate CandidateBuild(const InterfaceFacts& facts,
                         const std::vector<InterfaceAddress>& addresses,
                         const std::vector<RouteEntry>& routes, const ResolverSettings& resolver,
                         const std::vector<DhcpLease>& leases) {
  Candidate c;
  AdapterRecord& r = c.record;
  r.interfaceIndex = facts.index & 0xFFFF;
  r.kind = IsVirtualAdapterMac(facts.mac) ? kAdapterVirtual : kAdapterPhysical;
  r.interfaceType = facts.hardwareType == ARPHRD_ETHER
                        ? platform::kInterfaceTypeEthernet
                        : platform::kInterfaceTypeOther;  // 1 = ARPHRD_ETHER
  r.speed = facts.speedBitsPerSecond;
  r.adminStatus = facts.up ? kAdminUp : kAdminDown;
  r.operStatus = facts.operational ? kOperOperational : kOperNonOperational;
  std::copy(facts.mac, facts.mac + 6, r.mac);
  r.name = facts.name;
  r.description = facts.driver.empty() ? facts.name : facts.driver;
  r.connectionName = facts.name;

  for (const InterfaceAddress& address : addresses) {
    if (address.name != facts.name) continue;
    c.addressNet = address.addressNet;
    r.ipAddress = NetToText(address.addressNet);
    r.subnetMask = NetToText(address.maskNet);
    break;
  }

  // The default route through this interface with the lowest metric gives its gateway.
  const RouteEntry* gateway = nullptr;
  for (const RouteEntry& route : routes) {
    if (route.prefixLength != 0 || route.outIndex != facts.index || route.gatewayNet == 0) continue;
    if (gateway == nullptr || route.metric < gateway->metric) gateway = &route;
  }
  if (gateway != nullptr) r.gateway = NetToText(gateway->gatewayNet);

  // DNS servers: the lease's, else the system's servers that are reached through this interface.
  std::vector<uint32_t> servers;
  const DhcpLease* lease = LeaseOf(leases, facts);
  if (lease != nullptr) {
    r.dhcpServer = NetToText(lease->serverNet);
    servers = lease->nameserversNet;
    if (!lease->domain.empty()) {
      r.domain = lease->domain;
      r.domainFromDhcp = true;
    }
  }
  if (servers.empty()) {
    for (uint32_t server : resolver.nameservers) {
      if (IsLoopbackNet(server)) continue;
      const RouteEntry* route = RouteLookup(routes, server);
      if (route != nullptr && route->outIndex == facts.index) servers.push_back(server);
    }
    if (!servers.empty() && r.domain.empty()) r.domain = resolver.domain;
  }
  if (!servers.empty()) {
    c.dns1Net = servers[0];
    r.dnsServer1 = NetToText(servers[0]);
  }
  if (servers.size() > 1) r.dnsServer2 = NetToText(servers[1]);
  return c;
}

bool Usable(const Candidate& c) {
  return c.record.adminStatus == kAdminUp && c.record.operStatus == kOperOperational &&
         c.addressNet != 0;
}

// The fastest of the admitted candidates; the first in table order among equally fast ones.
int Fastest(const std::vector<Candidate>& candidates, auto admit) {
  int best = -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!admit(candidates[i])) continue;
    if (best < 0 ||
        candidates[i].record.speed > candidates[static_cast<size_t>(best)].record.speed) {
      best = static_cast<int>(i);
    }
  }
  return best;
}

bool ModeAdmits(int mode, const AdapterRecord& r) {
  if (mode == kAdapterModeAll) return true;
  if (mode == kAdapterModePhysical) return r.kind == kAdapterPhysical;
  return r.adminStatus == kAdminUp && r.operStatus == kOperOperational;
}

}  // namespace

bool IsVirtualAdapterMac(const uint8_t mac[6]) {
  static constexpr uint8_t kPrefixes[][2] = {
      {0x05, 0x69}, {0x0C, 0x29}, {0x0C, 0x14}, {0x50, 0x56}, {0x03, 0xFF}, {0x0D, 0x3A},
      {0x12, 0x5A}, {0x15, 0x5D}, {0x17, 0xFA}, {0x1D, 0xD8}, {0x50, 0xF2}, {0x16, 0x3E}};
  if (mac[0] != 0) return false;
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](const uint8_t* p) { return mac[1] == p[0] && mac[2] == p[1]; });
}

int AdapterInfoRead(int mode, uint32_t capacity, uint32_t* count, AdapterInfoBlock* block,
                    uint32_t* errOut, const AdapterSources& sources) {
  if (count != nullptr) *count = 0;
  {
    std::lock_guard lock(chosenLock);
    chosen = false;
    chosenAddress.clear();
    chosenMask.clear();
  }
  std::vector<InterfaceFacts> interfaces;
  if (!InterfacesRead(sources.sysClassNet, interfaces, errOut)) return kAdapterListFailed;
  const std::vector<InterfaceAddress> addresses =
      sources.addresses ? sources.addresses() : SystemAddressesRead();
  const std::vector<RouteEntry> routes = sources.routes ? sources.routes() : SystemRoutesRead();
  const ResolverSettings resolver = ResolverSettingsRead(sources.resolvConfFiles);
  const std::vector<DhcpLease> leases = DhcpLeasesRead(sources.leaseFolders);

  // Adapters in interface order, the physical ones before the virtual ones.
  std::vector<Candidate> candidates;
  for (const InterfaceFacts& facts : interfaces) {
    if (facts.loopback || !facts.hasMac) continue;
    candidates.push_back(CandidateBuild(facts, addresses, routes, resolver, leases));
  }
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const Candidate& a, const Candidate& b) { return a.record.kind < b.record.kind; });

  int result = 0;
  int choice = -1;
  if (candidates.empty()) {
    result = kAdapterNone;
  } else if (!sources.adapterName.empty()) {
    const auto named = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
      return c.record.name == sources.adapterName;
    });
    if (named == candidates.end()) {
      result = kAdapterNone;
    } else if (named->record.adminStatus != kAdminUp) {
      result = kAdapterNoneUp;
    } else if (named->record.operStatus != kOperOperational) {
      result = kAdapterNoneOperational;
    } else {
      choice = static_cast<int>(named - candidates.begin());
    }
  } else {
    const uint8_t kind = candidates.front().record.kind;  // physical when there is one
    auto ofKind = [&](const Candidate& c) { return c.record.kind == kind; };
    if (std::none_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
          return ofKind(c) && c.record.adminStatus == kAdminUp;
        })) {
      result = kAdapterNoneUp;
    } else if (std::none_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                 return ofKind(c) && c.record.adminStatus == kAdminUp &&
                        c.record.operStatus == kOperOperational;
               })) {
      result = kAdapterNoneOperational;
    }
    uint32_t preferred = 0;
    for (uint32_t server : resolver.nameservers) {
      if (!IsLoopbackNet(server)) {
        preferred = server;
        break;
      }
    }
    if (preferred != 0) {
      choice = Fastest(candidates, [&](const Candidate& c) {
        return ofKind(c) && Usable(c) && c.dns1Net == preferred;
      });
    }
    if (choice < 0)
      choice = Fastest(candidates, [&](const Candidate& c) { return ofKind(c) && Usable(c); });
  }

  if (choice > 0)
    std::rotate(candidates.begin(), candidates.begin() + choice, candidates.begin() + choice + 1);
  if (choice >= 0) {
    std::lock_guard lock(chosenLock);
    chosen = true;
    chosenAddress = candidates.front().record.ipAddress;
    chosenMask = candidates.front().record.subnetMask;
  }

  uint32_t admitted = 0;
  for (const Candidate& c : candidates) admitted += ModeAdmits(mode, c.record) ? 1 : 0;
  if (block != nullptr) {
    *block = AdapterInfoBlock{};
    for (const Candidate& c : candidates) {
      if (block->records.size() >= capacity) break;
      if (ModeAdmits(mode, c.record)) block->records.push_back(c.record);
    }
    block->recordCount = static_cast<uint32_t>(block->records.size());
    admitted = block->recordCount;
    if (sources.hostName.empty()) {
      char name[256] = {};
      if (::gethostname(name, sizeof name - 1) == 0) block->hostName = name;
    } else {
      block->hostName = sources.hostName;
    }
    if (choice >= 0) {
      const AdapterRecord& first = candidates.front().record;
      block->domain = first.domain;
      block->addressText = first.ipAddress;
      block->maskText = first.subnetMask;
      block->chosenIndex = first.interfaceIndex;
    }
  }
  if (count != nullptr) *count = admitted;
  return result;
}

int AdapterAddressGet(std::string& address, std::string& mask) {
  std::lock_guard lock(chosenLock);
  if (!chosen) return kAdapterNotChosen;
  if (chosenAddress.empty()) return kAdapterNoneOperational;
  address = chosenAddress;
  mask = chosenMask;
  return 0;
}

}  // namespace kestrin
