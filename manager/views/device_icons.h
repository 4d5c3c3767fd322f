#pragma once
// The icons of a device in the manager's lists, by their ids (131..220; a list's image index is
// the id minus kFirstIconId): the state icon (server or host-resource watch and the device's
// status), the OS icon (its class) and the white-list icon.

#include <cstdint>

namespace kestrin {

inline constexpr int kFirstIconId = 131;
inline constexpr int kLastIconId = 220;

// The icon of a device excluded from the lists' checks, or of a hub's own MAC (flags bit 0x80).
inline constexpr int kIconExcludedDevice = 219;
inline constexpr int kIconWhiteListed = 183;
inline constexpr int kIconNotWhiteListed = 182;
// Device flags bit of an excluded device or a hub's own MAC.
inline constexpr uint8_t kDeviceFlagExcluded = 0x80;

// The state icon. serverFlags: bit 0 registered as a server, bit 1 extended server search on;
// hostResources: bit 0 collection on; status: the device's status (1..6); showDownState: the
// settings record's "show devices that no longer answer" option (kOptionOff shows no status).
int StateIconId(uint8_t serverFlags, uint8_t hostResources, uint8_t status, uint8_t showDownState,
                uint8_t deviceFlags);

// The OS icon of a class type, sub-type and role (common/os_class.h).
int OsIconId(uint8_t type, uint8_t subtype, uint8_t role);

inline int WhiteListIconId(uint8_t whiteListed) {
  return whiteListed != 0 ? kIconWhiteListed : kIconNotWhiteListed;
}

}  // namespace kestrin
