#pragma once
// Who a client disk report comes from, as far as the engine can tell. A report carries no proof of
// its sender: its UDP source address and its MAC text are whatever the sender wrote, and on a LAN
// every host learns the others' MACs by ARP. What the engine can tell is whether the MAC text
// names a device of its stored list ("device_list.all"), and whether the report came from the
// address at which the search last found that device (its home). So a report is:
// - a stranger's: its MAC names no stored device;
// - claimed: its MAC names a stored device, but it came from elsewhere (a client with a second
//   adapter or a new address, or anybody who copied the MAC);
// - from home: its MAC names a stored device and it came from that device's address.
// Each kind keeps a share of the waiting places, the new folders and the Smart folder that the
// others cannot spend (engine/report/client_report_pool.h, client_report_files.h,
// smart_folder_bound.h). A known client that reported from home is preferred: for
// kClientHomeHold after that, reports of its MAC from elsewhere are dropped as they arrive, so that
// a host copying its MAC neither crowds out its reports nor adds lines to its history.
//
// The list is read when it changes (a search rewrote it), looked at no more than once every
// kKnownClientsRecheck.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrin {

enum class ClientTrust : uint8_t {
  kStranger,  // its MAC text names no stored device
  kClaimed,   // it names a stored device, and came from another address than the device's
  kHome,      // it names a stored device, and came from the device's address
};
inline constexpr size_t kClientTrustKinds = 3;

// Where a report comes from.
struct ClientOrigin {
  uint32_t address = 0;  // the datagram's source IPv4 address, host order
  ClientTrust trust = ClientTrust::kStranger;
};

// One address of a stored device: its MAC (StoredMacKey) and an IPv4 address, host order, at which
// the search found it.
struct StoredClientAddress {
  uint64_t mac = 0;
  uint32_t address = 0;
  auto operator<=>(const StoredClientAddress&) const = default;
};
// The stored devices' addresses, sorted; a device without an address is there with address 0.
using StoredClients = std::vector<StoredClientAddress>;

// The MAC text (six upper-case hexadecimal pairs joined by "-") as a StoredMacKey, or nothing
// when it is no MAC text.
std::optional<uint64_t> ClientMacKey(std::string_view macText);

// Whether `clients` holds a device with the MAC `mac`.
bool StoredClientsHold(const StoredClients& clients, uint64_t mac);

inline constexpr std::chrono::seconds kKnownClientsRecheck{10};
inline constexpr std::chrono::hours kClientHomeHold{24};

class KnownClients {
 public:
  // Reads the device list at `listPath` (UTF-8) again when it changed since the last read, or drops
  // the devices when it is gone; at most once every kKnownClientsRecheck unless `now` is true. A
  // list that cannot be read keeps the devices read before. True when the devices changed.
  bool Refresh(const std::string& listPath, bool now = false);

  // Where a report of `macText` from `address` comes from, or nothing when it is to be dropped: it
  // comes from elsewhere than the home of a stored device that reported from home within
  // kClientHomeHold.
  std::optional<ClientOrigin> Classify(std::string_view macText, uint32_t address);

  // The stored devices as read last; never null.
  std::shared_ptr<const StoredClients> Clients() const { return clients_; }

 private:
  std::shared_ptr<const StoredClients> clients_ = std::make_shared<const StoredClients>();
  // When each stored device last reported from home.
  std::unordered_map<uint64_t, std::chrono::steady_clock::time_point> homeReports_;
  std::chrono::steady_clock::time_point nextLook_{};
  int64_t modified_ = -1;  // of the list read, seconds since 1970; -1: none read
  uint32_t size_ = 0;
};

}  // namespace kestrin
