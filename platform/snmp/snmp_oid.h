#pragma once
// Object identifiers in their dotted text form ("1.3.6.1.2.1.1.1.0", a leading dot allowed).

#include <string>
#include <string_view>

#include "platform/snmp/snmp_types.h"

namespace kestrin::platform {

// Parses dotted text into out. False (out unspecified) unless the text holds 2 to 128 decimal
// arcs of at most 2^32-1, the first 0, 1 or 2 and, below 2, the second at most 39.
bool SnmpOidFromText(std::string_view text, SnmpOid& out);

// "1.3.6.1": no leading dot.
std::string SnmpOidToText(const SnmpOid& oid);

// True when the OID can be put on the wire: the limits of SnmpOidFromText.
bool SnmpOidValid(const SnmpOid& oid);

// True when oid begins with every arc of prefix.
bool SnmpOidStartsWith(const SnmpOid& oid, const SnmpOid& prefix);

}  // namespace kestrin::platform
