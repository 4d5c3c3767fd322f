#pragma once
// Which client disk reports come from devices the engine has stored. A report carries no proof of
// its sender: its UDP source address and its MAC text are whatever the sender wrote. What the
// engine can tell is whether the MAC text names a device of its stored list ("device_list.all"):
// such a known client keeps a place among the waiting reports and a budget of new folders of its
// own, whatever strangers (made-up MACs from made-up addresses) send; strangers share the rest.
//
// The MACs are read from the list when it changes (a search rewrote it), looked at no more than
// once every kKnownClientsRecheck.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Where a report comes from, as far as the engine can tell.
struct ClientOrigin {
  uint32_t address = 0;  // the datagram's source IPv4 address, host order
  bool known = false;    // its MAC text names a stored device
};

inline constexpr std::chrono::seconds kKnownClientsRecheck{10};

class KnownClients {
 public:
  // Reads the MACs of the device list at `listPath` (UTF-8) again when it changed since the last
  // read, or drops them when it is gone; at most once every kKnownClientsRecheck unless `now` is
  // true. A list that cannot be read keeps the MACs read before.
  void Refresh(const std::string& listPath, bool now = false);

  // Whether the MAC text (six upper-case hexadecimal pairs joined by "-") names a stored device.
  bool Contains(std::string_view macText) const;

 private:
  std::vector<uint64_t> macs_;  // sorted
  std::chrono::steady_clock::time_point nextLook_{};
  int64_t modified_ = -1;  // of the list read, seconds since 1970; -1: none read
  uint32_t size_ = 0;
};

}  // namespace kestrin
