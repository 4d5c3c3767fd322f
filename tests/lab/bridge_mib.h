#pragma once
// BRIDGE-MIB of a Linux bridge for net-snmp's pass_persist: dot1dBaseBridgeAddress,
// dot1dBasePort, dot1dBasePortIfIndex, dot1dTpFdbAddress and dot1dTpFdbPort, read live from the
// bridge's sysfs folder (its address, its ports, and the forwarding database in brforward).
// Learned addresses answer with the bridge port they were learned on; the bridge's own (local)
// entries are not listed.

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kestrin::lab {

using Oid = std::vector<uint32_t>;

// One object as pass_persist answers it: a type word ("integer", "octet") and its value text.
struct MibValue {
  std::string type;
  std::string value;
};

using MibTable = std::map<Oid, MibValue>;  // ordered as SNMP walks are

// Reads the bridge `bridge` under `netRoot` (normally /sys/class/net). An unreadable bridge gives
// an empty table.
MibTable BridgeMibRead(const std::string& netRoot, const std::string& bridge);

// ".1.3.6" or "1.3.6"; false when the text is not an OID.
bool ParseOid(const std::string& text, Oid& out);
std::string OidText(const Oid& oid);  // with the leading dot, as snmpd expects

// Serves the pass_persist protocol on `in`/`out` until `in` ends. `read` gives the table; it is
// read again when the last reading is older than `maxAgeMs`.
void PassPersistServe(std::istream& in, std::ostream& out, MibTable (*read)(const std::string&),
                      const std::string& argument, int maxAgeMs);

}  // namespace kestrin::lab
