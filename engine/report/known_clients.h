#pragma once
// Who a client disk report comes from, as far as the engine can tell. A report carries no proof of
// its sender: its UDP source address and its MAC text are whatever the sender wrote, and on a LAN
// every host learns the others' MACs by ARP. What the engine can tell is whether the MAC text
// names a device of its stored list ("device_list.all"), and whether the kernel, on the link the
// datagram came in on, holds that MAC for the address it came from: its neighbour entry of that
// address (learnt when the client asked for the engine's address, or when the engine asked for
// the client's). So a report is:
// - a stranger's: its MAC names no stored device;
// - claimed: its MAC names a stored device, but the kernel does not hold that MAC for its source
//   on the link it came in on (a client behind a router, whose own MAC no link of the engine sees;
//   a client the kernel has no entry of; anybody who copied the MAC, from anywhere);
// - from home: its MAC names a stored device, and the kernel's entry of its source address on the
//   link it came in on holds that MAC.
// Which address the search last found the device at does not matter: a client that moved is home
// at its new address, and a host that sends from the old one is not. A host on the client's own
// link that sends from the client's very address passes for it: nothing that a UDP socket sees
// tells the two apart.
//
// Each kind keeps a share of the waiting places, the new folders and the Smart folder that the
// others cannot spend (engine/report/client_report_pool.h, client_report_files.h,
// smart_folder_bound.h). A known client that reported from home is preferred: for
// kClientHomeHold after that, reports of its MAC from elsewhere are dropped as they arrive, so that
// a host copying its MAC neither crowds out its reports nor adds lines to its history. Only a
// report from home sets or renews the hold, so no datagram from elsewhere can hold a client's
// reports out.
//
// The list is read when it changes (a search rewrote it), looked at no more than once every
// kKnownClientsRecheck.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrin {

enum class ClientTrust : uint8_t {
  kStranger,  // its MAC text names no stored device
  kClaimed,   // it names a stored device, and the kernel does not hold that MAC for its source
  kHome,      // it names a stored device, and the kernel holds that MAC for its source
};
inline constexpr size_t kClientTrustKinds = 3;

// Where a report comes from.
struct ClientOrigin {
  uint32_t address = 0;  // the datagram's source IPv4 address, host order
  ClientTrust trust = ClientTrust::kStranger;
};

// The stored devices' MACs (StoredMacKey), sorted.
using StoredClients = std::vector<uint64_t>;

// The MAC text (six upper-case hexadecimal pairs joined by "-") as a StoredMacKey, or nothing
// when it is no MAC text.
std::optional<uint64_t> ClientMacKey(std::string_view macText);

// Whether `clients` holds a device with the MAC `mac`.
bool StoredClientsHold(const StoredClients& clients, uint64_t mac);

// The MAC (StoredMacKey) that the kernel's neighbour entry of `address` (IPv4, host order) on the
// interface `interfaceIndex` holds, or nothing when there is no such entry or it holds no MAC (an
// address being resolved or that failed to, a link without ARP).
using NeighbourMacRead =
    std::function<std::optional<uint64_t>(uint32_t interfaceIndex, uint32_t address)>;
// The kernel's neighbour table of the calling thread's network namespace, asked for the one entry.
std::optional<uint64_t> KernelNeighbourMac(uint32_t interfaceIndex, uint32_t address);

inline constexpr std::chrono::seconds kKnownClientsRecheck{10};
inline constexpr std::chrono::hours kClientHomeHold{24};

class KnownClients {
 public:
  explicit KnownClients(NeighbourMacRead neighbours = KernelNeighbourMac)
      : neighbours_(std::move(neighbours)) {}

  // Reads the device list at `listPath` (UTF-8) again when it changed since the last read, or drops
  // the devices when it is gone; at most once every kKnownClientsRecheck unless `now` is true. A
  // list that cannot be read keeps the devices read before. True when the devices changed.
  bool Refresh(const std::string& listPath, bool now = false);

  // Where a report of `macText` that came from `address` in over the interface `interfaceIndex`
  // comes from, or nothing when it is to be dropped: it is not from home, and its MAC's client
  // reported from home within kClientHomeHold.
  std::optional<ClientOrigin> Classify(std::string_view macText, uint32_t address,
                                       uint32_t interfaceIndex);

  // The stored devices as read last; never null.
  std::shared_ptr<const StoredClients> Clients() const { return clients_; }

 private:
  const NeighbourMacRead neighbours_;
  std::shared_ptr<const StoredClients> clients_ = std::make_shared<const StoredClients>();
  // When each stored device last reported from home.
  std::unordered_map<uint64_t, std::chrono::steady_clock::time_point> homeReports_;
  std::chrono::steady_clock::time_point nextLook_{};
  int64_t modified_ = -1;  // of the list read, seconds since 1970; -1: none read
  uint32_t size_ = 0;
};

}  // namespace kestrin
