#pragma once
// Reading MAC and IPv4 addresses out of what agents return: a MAC as an OCTET STRING value, an
// IPv4 address as the suffix of an OID in text form.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/snmp/snmp_types.h"

namespace kestrin {

// An OCTET STRING of 6 bytes is copied to mac; 1 unless its first four bytes are all 0 or all
// 0xFF (0 then, the bytes still copied). Any other value gives 0 and leaves mac alone.
int SnmpValueToMac(const platform::SnmpValue& value, std::span<uint8_t, 6> mac);

// A value as a 32-bit number: an INTEGER, or the number of a counter, gauge or time syntax; 0 for
// any other syntax.
uint32_t SnmpValueNumber32(const platform::SnmpValue& value);

// Clears out, copies into it at most 15 characters after the text's first character (the
// separator before the address) and gives 1 when they are a dotted IPv4 address other than
// 0.0.0.0 and 255.255.255.255 with a first octet below 224.
int IpTextToAddress(std::string_view text, std::span<char, 16> out);

}  // namespace kestrin
