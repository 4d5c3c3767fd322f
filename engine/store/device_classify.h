#pragma once
// The last pass over the devices of a search, after all probes: status, probe results, the
// server-role and service bits, the OS text, the MAC text and the client-report flag. Runs on the
// search thread under DataLock.

#include <string_view>

namespace kestrin {

void DeviceClassify();

// The start of an SNMP system description that fits a 32-byte OS text: the whole text when it
// has at most 31 bytes; else the text up to the first of two blanks in a row or, when that does
// not come first, the last blank below byte 31 (the search for blanks starts at the second
// byte); else its first 31 bytes, without splitting a double-byte character.
std::string_view DescriptionCut(std::string_view description);

}  // namespace kestrin
