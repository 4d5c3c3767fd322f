#include "platform/snmp/snmp_oid.h"

#include <algorithm>

namespace kestrin::platform {

bool SnmpOidValid(const SnmpOid& oid) {
  if (oid.size() < 2 || oid.size() > kSnmpMaxOidArcs) return false;
  if (oid[0] > 2) return false;
  if (oid[0] < 2 && oid[1] > 39) return false;
  return true;
}

bool SnmpOidFromText(std::string_view text, SnmpOid& out) {
  out.clear();
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  if (text.empty()) return false;
  uint64_t arc = 0;
  bool digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (!digits || out.size() == kSnmpMaxOidArcs) return false;
      out.push_back(static_cast<uint32_t>(arc));
      arc = 0;
      digits = false;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    arc = arc * 10 + static_cast<uint64_t>(c - '0');
    if (arc > 0xFFFFFFFFu) return false;
    digits = true;
  }
  return SnmpOidValid(out);
}

std::string SnmpOidToText(const SnmpOid& oid) {
  std::string text;
  text.reserve(oid.size() * 4);
  for (size_t i = 0; i < oid.size(); ++i) {
    if (i) text.push_back('.');
    text += std::to_string(oid[i]);
  }
  return text;
}

bool SnmpOidStartsWith(const SnmpOid& oid, const SnmpOid& prefix) {
  return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

}  // namespace kestrin::platform
