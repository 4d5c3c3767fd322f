#pragma once
// Names of files of the engine that the manager also reads, each defined here once (the stored
// search results are named in common/stored_data.h).

#include <cstdint>
#include <string>

namespace kestrin {

// In the installation folder: present while the engine runs, once it has finished starting.
inline constexpr char kEngineSignalFileName[] = "EngSignal.ctl";

// Per-hub files in the Devs folder: the hub's key (its IPv4 address in host order) as "%08X"
// followed by the suffix.
inline constexpr char kSwitchOctetsSuffix[] = ".SW.OCTETS";  // the 90-byte counter block
// In the ApplicationLog folder: the hub's counter block appended once per search, one file per
// month of the year: "%08X.SW.TRAFFIC.%02d.his".
std::string SwitchTrafficHistoryName(uint32_t key, int month);

// "%08X" of the key followed by the suffix.
std::string SwitchFileName(uint32_t key, const char* suffix);

}  // namespace kestrin
