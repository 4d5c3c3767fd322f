#pragma once
// OsClass: what kind of device a device is, as two bytes of the device list record (type at 64,
// sub-type at 65) with the role byte beside them (66), and the OS text the engine writes for
// them into the device's 32-byte OS text. Both programs name devices by these codes.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// Types. 4, 12 and 13 have no setter in the engine but may be stored.
enum OsClassType : uint8_t {
  kOsUnclassified = 0,
  kOsWindowsServerInfo = 1,  // from the server information
  kOsWindowsSnmp = 2,        // from the SNMP system description
  kOsNetbios = 3,            // answered the NetBIOS node-status query
  kOsWindows = 4,
  kOsNetbiosOneName = 5,  // answered the NetBIOS query with one name only
  kOsUnix = 10,
  kOsMac = 11,
  kOsHost = 12,  // host computer
  kOsVms = 13,
  kOsPrinter = 14,
  kOsNetworkHardware = 15,
  kOsUps = 16,
  kOsNotRecognised = 255,
};

// Sub-types of kOsNetworkHardware.
inline constexpr uint8_t kNetworkHubMac = 1;      // a registered hub's own MAC, or a switch maker
inline constexpr uint8_t kNetworkOtherMaker = 2;  // another network equipment maker
// Sub-type of kOsMac given by the maker.
inline constexpr uint8_t kMacByMaker = 2;

// Values of the role byte.
inline constexpr uint8_t kRoleWorkstation = 1;
inline constexpr uint8_t kRoleServer = 2;
inline constexpr uint8_t kRoleDomainMaster = 3;
inline constexpr uint8_t kRoleUnixNetbios = 31;  // a UNIX host that answered NetBIOS

// True for the four Windows types.
constexpr bool OsClassIsWindows(uint8_t type) {
  return type >= kOsWindowsServerInfo && type <= kOsWindows;
}

// The OS text of a type, sub-type and role, Shift_JIS, at most 31 bytes; empty for type 0.
// Windows sub-types 5, 6 and 7 read "... Server" unless the role is kRoleWorkstation.
std::string_view OsClassText(uint8_t type, uint8_t subtype, uint8_t role);

// What the manager and the mailed lists say of what a device or hub has not told yet: "未確認"
// (Shift_JIS).
inline constexpr char kUnconfirmedText[] = "\x96\xA2\x8A\x6D\x94\x46";

// What a device's OS reads wherever it is shown, in the manager's lists and in the exported and
// mailed device lists alike (Shift_JIS): the OS text the engine wrote for the device (empty, or
// the alert list's empty mark "--------", for none), else its class's name, else "未確認" (not
// classified yet).
std::string OsShownText(std::string_view osText, uint8_t type, uint8_t subtype, uint8_t role);

}  // namespace kestrin
