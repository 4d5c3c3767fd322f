#include "engine/probes/dns_ptr_scan.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstring>
#include <mutex>

#include "engine/core/probe_workers.h"
#include "engine/host/local_network.h"
#include "engine/probes/dns_ptr_answer.h"

namespace kestrin {
namespace {

std::mutex settingsLock;  // guards settings
DnsPtrSettings settings;

DnsPtrSettings CurrentSettings() {
  std::lock_guard lock(settingsLock);
  return settings;
}

bool Eligible(const DeviceEntry& device) {
  return device.addressNet != 0 && (device.flags & kDeviceExcluded) == 0 && device.alive != 0;
}

// One worker's resolver: its own state, the adapter's servers, a bounded wait with one retry.
class PtrResolver {
 public:
  PtrResolver() {
    const DnsPtrSettings current = CurrentSettings();
    ready_ = ::res_ninit(&state_) == 0;
    if (!ready_) return;
    state_.retrans = current.timeoutSeconds;
    state_.retry = 2;  // the first try and one retry
    // The name asked is absolute: no search list, no default domain.
    state_.options &= ~static_cast<decltype(state_.options)>(RES_DNSRCH | RES_DEFNAMES);
    const std::vector<uint32_t> servers = DnsPtrServers();
    if (servers.empty()) return;
    state_.nscount = 0;
    for (uint32_t server : servers) {
      if (state_.nscount >= MAXNS) break;
      sockaddr_in& address = state_.nsaddr_list[state_.nscount++];
      address = {};
      address.sin_family = AF_INET;
      address.sin_port = htons(current.serverPort);
      address.sin_addr.s_addr = server;
    }
  }
  ~PtrResolver() {
    if (ready_) ::res_nclose(&state_);
  }
  PtrResolver(const PtrResolver&) = delete;
  PtrResolver& operator=(const PtrResolver&) = delete;

  // The host name of the device's address, or "" when the DNS gives none.
  std::string Lookup(uint32_t addressNet) {
    if (!ready_) return {};
    std::string name = DnsPtrQueryName(addressNet);
    for (int hop = 0; hop <= kDnsPtrAliasHops; ++hop) {
      uint8_t message[NS_PACKETSZ * 4];
      const int length =
          ::res_nquery(&state_, name.c_str(), ns_c_in, ns_t_ptr, message, sizeof message);
      if (length <= 0) return {};
      DnsPtrAnswer answer;
      const size_t size = std::min(static_cast<size_t>(length), sizeof message);
      if (!DnsPtrAnswerParse({message, size}, answer)) return {};
      if (!answer.hostName.empty()) return answer.hostName;
      if (answer.alias.empty()) return {};
      name = answer.alias;
    }
    return {};
  }

 private:
  struct __res_state state_ {};
  bool ready_ = false;
};

}  // namespace

void DnsPtrSetSettings(const DnsPtrSettings& next) {
  std::lock_guard lock(settingsLock);
  settings = next;
}

std::vector<uint32_t> DnsPtrServers() {
  std::vector<uint32_t> servers;
  for (uint32_t server : {LocalNetwork.dns1Net, LocalNetwork.dns2Net}) {
    if (server != 0) servers.push_back(server);
  }
  return servers;
}

void DnsPtr_Thread(int worker) {
  PtrResolver resolver;
  ProbeWorkerDevices(worker, [&](DeviceEntry& device) {
    const std::string name = resolver.Lookup(device.addressNet);
    if (name.empty()) return;
    const size_t length = std::min(name.size(), sizeof device.dnsName - 1);
    std::memcpy(device.dnsName, name.data(), length);
    device.dnsName[length] = '\0';
  });
}

int DnsPtrScan() {
  const int count = ProbeWorkersNumber(Eligible);
  // A device's name is this search's answer or nothing.
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.workerNumber != kNotEligible) std::memset(device.dnsName, 0, sizeof device.dnsName);
  }
  ProbeWorkersRun(count, DnsPtr_Thread);
  return 0;
}

}  // namespace kestrin
