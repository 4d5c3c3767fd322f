#pragma once
// The makers the pollers know from an agent's system description, and what each lets the hub
// poll ask for.

#include <cstdint>
#include <string_view>

namespace kestrin {

// Vendor codes, for hubs and devices alike.
inline constexpr uint8_t kVendorOther = 0;
inline constexpr uint8_t kVendorCisco = 0x29;    // the description begins with "CISCO"
inline constexpr uint8_t kVendorAllied = 0x2A;   // begins with "ALLIED TELESIS" or "CENTRECOM"
inline constexpr uint8_t kVendorYamaha = 0x2B;   // is "YAMAHA", the whole text
inline constexpr uint8_t kVendorBuffalo = 0x2C;  // is "BUFFALO", the whole text

// Bits of a hub's CPU, memory and temperature capability bytes.
inline constexpr uint8_t kCapabilityKnown = 0x01;        // the maker has OIDs for the value
inline constexpr uint8_t kCapabilityFailed = 0x10;       // asking failed; not asked again
inline constexpr uint8_t kCapabilityUnsupported = 0x20;  // no OIDs for this maker

// The vendor code of a description (Shift_JIS): its first 14 bytes upper-cased (the letters a-z
// only, never the bytes of a double-byte character) are compared in the order CISCO, ALLIED
// TELESIS, YAMAHA (whole text), BUFFALO (whole text), CENTRECOM.
uint8_t VendorCodeOf(std::string_view description);

// The capability bits a vendor code gives: kCapabilityKnown for Cisco, Allied Telesis and YAMAHA,
// else kCapabilityUnsupported.
uint8_t VendorCapability(uint8_t vendorCode);

// True while the poll may ask for a value: known, neither failed nor unsupported.
constexpr bool CapabilityAsks(uint8_t bits) {
  return (bits & kCapabilityKnown) != 0 &&
         (bits & (kCapabilityFailed | kCapabilityUnsupported)) == 0;
}

}  // namespace kestrin
