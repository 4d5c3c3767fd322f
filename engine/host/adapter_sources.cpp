#include "engine/host/adapter_sources.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/registry.h"
#include "platform/netlink.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

bool ReadLine(const std::string& path, std::string& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::getline(in, out);
  return !in.bad();
}

bool ParseUnsigned(const std::string& text, int base, uint64_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text.c_str(), &end, base);
  return errno == 0 && end != text.c_str();
}

// "aa:bb:cc:dd:ee:ff"; false for any other form.
bool ParseMac(const std::string& text, uint8_t mac[6]) {
  unsigned v[6];
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4],
                  &v[5], &tail) != 6) {
    return false;
  }
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
  return true;
}

std::string DriverOf(const std::string& folder) {
  char target[512];
  const ssize_t n = ::readlink((folder + "/device/driver").c_str(), target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash != nullptr ? slash + 1 : target;
  }
  std::ifstream uevent(folder + "/uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    if (line.rfind("DEVTYPE=", 0) == 0) return line.substr(8);
  }
  return {};
}

bool InterfaceRead(const std::string& folder, const std::string& name, InterfaceFacts& facts) {
  std::string text;
  uint64_t value = 0;
  facts.name = name;
  if (!ReadLine(folder + "/ifindex", text) || !ParseUnsigned(text, 10, value)) return false;
  facts.index = static_cast<uint32_t>(value);
  if (!ReadLine(folder + "/type", text) || !ParseUnsigned(text, 10, value)) return false;
  facts.hardwareType = static_cast<uint32_t>(value);
  uint64_t flags = 0;
  if (!ReadLine(folder + "/flags", text) || !ParseUnsigned(text, 16, flags)) return false;
  facts.up = (flags & IFF_UP) != 0;
  facts.loopback = (flags & IFF_LOOPBACK) != 0 || facts.hardwareType == ARPHRD_LOOPBACK;

  uint64_t addressLength = 0;
  if (ReadLine(folder + "/addr_len", text) && ParseUnsigned(text, 10, addressLength) &&
      addressLength == 6 && ReadLine(folder + "/address", text) && ParseMac(text, facts.mac)) {
    facts.hasMac = std::any_of(facts.mac, facts.mac + 6, [](uint8_t b) { return b != 0; });
  }
  std::string operstate;
  ReadLine(folder + "/operstate", operstate);
  facts.operational = operstate == "up" || (operstate == "unknown" && (flags & IFF_RUNNING) != 0);
  // The speed file fails (EINVAL) or says -1 when the driver does not know.
  if (ReadLine(folder + "/speed", text) && !text.empty() && text[0] != '-' &&
      ParseUnsigned(text, 10, value)) {
    facts.speedBitsPerSecond = value * 1000000u;
  }
  facts.driver = DriverOf(folder);
  return true;
}

// One attribute of a route message: the words the route entry keeps, and the routing table.
void RouteAttributeTake(RouteEntry& entry, uint32_t& table, uint16_t type, const void* data,
                        size_t size) {
  if (size < sizeof(uint32_t)) return;
  uint32_t word;
  std::memcpy(&word, data, sizeof word);
  switch (type) {
    case RTA_DST:
      entry.destinationNet = word;
      break;
    case RTA_GATEWAY:
      entry.gatewayNet = word;
      break;
    case RTA_OIF:
      entry.outIndex = word;
      break;
    case RTA_PRIORITY:
      entry.metric = word;
      break;
    case RTA_TABLE:
      table = word;
      break;
    default:
      break;
  }
}

}  // namespace

AdapterSources SystemAdapterSources() {
  AdapterSources sources;
  char value[kRegistryValueBytes] = {};
  if (RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueAdapter, value, sizeof value,
                        0, 0) == 1) {
    sources.adapterName = value;
  }
  return sources;
}

bool InterfacesRead(const std::string& sysClassNet, std::vector<InterfaceFacts>& out,
                    uint32_t* errOut) {
  out.clear();
  DIR* dir = ::opendir(sysClassNet.c_str());
  if (dir == nullptr) {
    const uint32_t error = platform::SetLastErrorFromErrno(errno, sysClassNet);
    if (errOut != nullptr) *errOut = error;
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    InterfaceFacts facts;
    if (InterfaceRead(sysClassNet + "/" + name, name, facts)) out.push_back(std::move(facts));
  }
  std::sort(out.begin(), out.end(),
            [](const InterfaceFacts& a, const InterfaceFacts& b) { return a.index < b.index; });
  return true;
}

std::vector<InterfaceAddress> SystemAddressesRead() {
  std::vector<InterfaceAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const bool known =
        std::any_of(addresses.begin(), addresses.end(),
                    [&](const InterfaceAddress& a) { return a.name == entry->ifa_name; });
    if (known) continue;
    InterfaceAddress address;
    address.name = entry->ifa_name;
    address.addressNet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    if (entry->ifa_netmask != nullptr) {
      address.maskNet = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
    }
    addresses.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return addresses;
}

std::vector<RouteEntry> SystemRoutesRead() {
  std::vector<RouteEntry> routes;
  platform::NetlinkSocket socket;
  if (socket.Open() != platform::kErrorSuccess) return routes;
  struct {
    nlmsghdr header;
    rtmsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.body.rtm_family = AF_INET;
  const uint32_t error = socket.Dump(&request.header, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWROUTE || message.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) {
      return;
    }
    rtmsg route;
    std::memcpy(&route, NLMSG_DATA(&message), sizeof route);
    if (route.rtm_family != AF_INET || route.rtm_type != RTN_UNICAST) return;
    RouteEntry entry;
    entry.prefixLength = route.rtm_dst_len;
    uint32_t table = route.rtm_table;
    platform::NetlinkAttributes(message, sizeof(rtmsg),
                                [&](uint16_t type, const void* data, size_t size) {
                                  RouteAttributeTake(entry, table, type, data, size);
                                });
    if (table == RT_TABLE_MAIN && entry.outIndex != 0) routes.push_back(entry);
  });
  if (error != platform::kErrorSuccess) routes.clear();
  return routes;
}

const RouteEntry* RouteLookup(const std::vector<RouteEntry>& routes, uint32_t destinationNet) {
  const RouteEntry* best = nullptr;
  const uint32_t destination = ntohl(destinationNet);
  for (const RouteEntry& route : routes) {
    if (route.prefixLength > 32) continue;
    const uint32_t mask = route.prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - route.prefixLength);
    if ((destination & mask) != (ntohl(route.destinationNet) & mask)) continue;
    if (best == nullptr || route.prefixLength > best->prefixLength ||
        (route.prefixLength == best->prefixLength && route.metric < best->metric)) {
      best = &route;
    }
  }
  return best;
}

}  // namespace kestrin
