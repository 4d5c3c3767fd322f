#include "engine/switch_poll/switch_vendor.h"

#include <cstring>

#include "platform/codepage.h"

namespace kestrin {

uint8_t VendorCodeOf(std::string_view description) {
  // The copy keeps a NUL after the text, so that "YAMAHA" and "BUFFALO" match only whole texts.
  char head[16] = {};
  const size_t n = description.size() < 14 ? description.size() : 14;
  std::memcpy(head, description.data(), n);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(head[i]);
    if (platform::IsSjisLeadByte(b)) {
      ++i;  // the trail byte of the pair is no letter
    } else if (b >= 'a' && b <= 'z') {
      head[i] = static_cast<char>(b - 'a' + 'A');
    }
  }
  if (std::memcmp(head, "CISCO", 5) == 0) return kVendorCisco;
  if (std::memcmp(head, "ALLIED TELESIS", 14) == 0) return kVendorAllied;
  if (std::memcmp(head, "YAMAHA", 7) == 0) return kVendorYamaha;
  if (std::memcmp(head, "BUFFALO", 8) == 0) return kVendorBuffalo;
  if (std::memcmp(head, "CENTRECOM", 9) == 0) return kVendorAllied;
  return kVendorOther;
}

uint8_t VendorCapability(uint8_t vendorCode) {
  switch (vendorCode) {
    case kVendorCisco:
    case kVendorAllied:
    case kVendorYamaha:
      return kCapabilityKnown;
    default:
      return kCapabilityUnsupported;
  }
}

}  // namespace kestrin
