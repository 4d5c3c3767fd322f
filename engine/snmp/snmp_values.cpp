#include "engine/snmp/snmp_values.h"

#include <algorithm>
#include <cstring>

#include "platform/snmp/snmp_session.h"

namespace kestrin {

int SnmpValueToMac(const platform::SnmpValue& value, std::span<uint8_t, 6> mac) {
  if (value.syntax != platform::SnmpSyntax::kOctetString || value.bytes.size() != 6) return 0;
  std::memcpy(mac.data(), value.bytes.data(), 6);
  const bool allZero = std::all_of(mac.begin(), mac.begin() + 4, [](uint8_t b) { return b == 0; });
  const bool allOnes =
      std::all_of(mac.begin(), mac.begin() + 4, [](uint8_t b) { return b == 0xFF; });
  return (allZero || allOnes) ? 0 : 1;
}

uint32_t SnmpValueNumber32(const platform::SnmpValue& value) {
  switch (platform::SnmpValueKindOf(value.syntax)) {
    case platform::SnmpValueKind::kInteger:
      return static_cast<uint32_t>(value.integer);
    case platform::SnmpValueKind::kNumber:
      return static_cast<uint32_t>(value.number);
    default:
      return 0;
  }
}

int IpTextToAddress(std::string_view text, std::span<char, 16> out) {
  std::fill(out.begin(), out.end(), '\0');
  if (text.empty()) return 0;
  const std::string_view address = text.substr(1, 15);
  std::copy(address.begin(), address.end(), out.begin());
  platform::SnmpEndpoint endpoint;
  if (!platform::SnmpEndpointFromText({out.data(), std::strlen(out.data())}, 0, endpoint)) {
    return 0;
  }
  const uint32_t a = endpoint.address;
  if (a == 0 || a == 0xFFFFFFFFu || (a >> 24) >= 224) return 0;
  return 1;
}

}  // namespace kestrin
