#pragma once
// The hardware addresses of this machine's own network stations.

#include <array>
#include <cstdint>
#include <vector>

namespace kestrin::platform {

using MacAddress = std::array<uint8_t, 6>;

// The 6-byte hardware addresses of the interfaces this process sees (its network namespace),
// each once: loopback and all-zero addresses left out. Empty when the interfaces cannot be
// listed.
std::vector<MacAddress> LocalStationMacs();

}  // namespace kestrin::platform
