#pragma once
// An IPv4 address typed or pasted as text into an address field of four octets.

#include <cstdint>
#include <string_view>

namespace kestrin {

// The four octets of a dotted address "a.b.c.d" (each 1 to 3 digits worth 0..255, blanks around
// the whole allowed). False, with `octets` unchanged, for anything else: a pasted text that is no
// whole address fills no octet.
bool AddressTextOctets(std::u16string_view text, uint8_t (&octets)[4]);

}  // namespace kestrin
