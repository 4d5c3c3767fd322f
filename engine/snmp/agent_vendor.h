#pragma once
// The makers the pollers know from an agent's system description, by the codes that hubs and
// devices alike keep (a hub's entry, a device's class code). How a hub's description names its
// maker, and what each maker lets the hub poll ask for, is the hub poll's
// (engine/switch_poll/switch_vendor.h).

#include <cstdint>

namespace kestrin {

inline constexpr uint8_t kVendorOther = 0;
inline constexpr uint8_t kVendorCisco = 0x29;    // the description begins with "CISCO"
inline constexpr uint8_t kVendorAllied = 0x2A;   // begins with "ALLIED TELESIS" or "CENTRECOM"
inline constexpr uint8_t kVendorYamaha = 0x2B;   // is "YAMAHA", the whole text
inline constexpr uint8_t kVendorBuffalo = 0x2C;  // is "BUFFALO", the whole text

}  // namespace kestrin
