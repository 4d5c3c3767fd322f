#include "engine/switch_poll/switch_parsers.h"

#include <arpa/inet.h>

#include "engine/snmp/snmp_values.h"
#include "engine/switch_poll/switch_queries.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace detail {

using platform::SnmpSyntax;

platform::SnmpOid OidOf(std::string_view text) {
  platform::SnmpOid oid;
  if (!platform::SnmpOidFromText(text, oid)) oid.clear();
  return oid;
}

bool InColumn(const platform::SnmpOid& name, const platform::SnmpOid& column,
              std::span<const uint32_t>& index) {
  if (column.empty() || !platform::SnmpOidStartsWith(name, column)) return false;
  index = std::span<const uint32_t>(name).subspan(column.size());
  return true;
}

uint64_t CounterNumber(const platform::SnmpValue& value) {
  if (value.syntax == SnmpSyntax::kCounter64) return value.number;
  return SnmpValueNumber32(value);
}

bool BytesOfLength(const platform::SnmpValue& value, size_t length) {
  return (value.syntax == SnmpSyntax::kOctetString || value.syntax == SnmpSyntax::kIpAddress) &&
         value.bytes.size() == length;
}

bool AddressFromArcs(std::span<const uint32_t> arcs, uint32_t& addressNet) {
  if (arcs.size() != 4) return false;
  uint32_t host = 0;
  for (uint32_t arc : arcs) {
    if (arc > 255) return false;
    host = (host << 8) | arc;
  }
  if (host == 0 || host == 0xFFFFFFFFu || (host >> 24) >= 224) return false;
  addressNet = htonl(host);
  return true;
}

}  // namespace detail

bool SwitchParse(const SwitchQuery& query, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb) {
  bool inColumn = false;
  return query.parser != nullptr && query.parser(query.code, column, hub, vb, inColumn) && inColumn;
}

bool SwitchParse(uint32_t code, const platform::SnmpOid& column, SwitchEntry& hub,
                 const platform::SnmpVarBind& vb) {
  return SwitchParse(SwitchQueryOf(code), column, hub, vb);
}

bool SwitchParse(uint32_t code, SwitchEntry& hub, const platform::SnmpVarBind& vb) {
  const SwitchQuery& query = SwitchQueryOf(code);
  return SwitchParse(query, SwitchQueryColumn(query), hub, vb);
}

}  // namespace kestrin
