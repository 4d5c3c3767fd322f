#include "manager/dialogs/address_text.h"

namespace kestrin {
namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

bool AddressTextOctets(std::u16string_view text, uint8_t (&octets)[4]) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  uint8_t parsed[4] = {};
  for (int i = 0; i < 4; ++i) {
    const size_t end = i < 3 ? text.find(u'.') : text.size();
    if (end == std::u16string_view::npos) return false;
    const std::u16string_view part = text.substr(0, end);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (const char16_t c : part) {
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
    }
    if (value > 255) return false;
    parsed[i] = static_cast<uint8_t>(value);
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  for (int i = 0; i < 4; ++i) octets[i] = parsed[i];
  return true;
}

}  // namespace kestrin
