#pragma once
// The makers of hubs that the hub poll knows from a hub's system description, and the health
// values (CPU, memory, temperature) each lets the poll ask for: a hub's capability bytes.

#include <cstdint>
#include <string_view>

#include "engine/snmp/agent_vendor.h"

namespace kestrin {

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
