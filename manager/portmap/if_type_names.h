#pragma once
// The names of the interface types of the IANAifType-MIB, as the port text shows a port's ifType:
// "ethernetCsmacd(6)".

#include <cstdint>
#include <string>

namespace kestrin {

// The highest interface type the table names.
inline constexpr uint32_t kIfTypeNamed = 234;

// "<name>(<number>)" for the types 1..kIfTypeNamed, "?????" for any other.
std::u16string IfTypeText(uint32_t ifType);

}  // namespace kestrin
