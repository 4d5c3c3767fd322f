#include "platform/station_macs.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace kestrin::platform {

std::vector<MacAddress> LocalStationMacs() {
  std::vector<MacAddress> macs;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return macs;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != 6) continue;
    MacAddress mac;
    std::memcpy(mac.data(), link->sll_addr, mac.size());
    if (std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; })) continue;
    if (std::find(macs.begin(), macs.end(), mac) == macs.end()) macs.push_back(mac);
  }
  ::freeifaddrs(list);
  return macs;
}

}  // namespace kestrin::platform
