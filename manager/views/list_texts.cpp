#include "manager/views/list_texts.h"

#include "common/stamp.h"
#include "common/win_format.h"
#include "platform/codepage.h"

namespace kestrin {

std::u16string ListText(std::string_view sjis) { return platform::Cp932ToUtf16(sjis); }

std::u16string MacText(const uint8_t* mac, char16_t separator) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (int i = 0; i < 6; ++i) {
    if (i != 0) text += separator;
    text += kDigits[mac[i] >> 4];
    text += kDigits[mac[i] & 0x0F];
  }
  return text;
}

std::u16string DisplayTimeText(uint32_t seconds) {
  StampRecordW stamp{};
  char16_t text[kStampFormatChars] = {};
  if (SecondsToStampW(&stamp, seconds, kStampBaseYear) != 0 ||
      StampFormatW(&stamp, text, kStampFormatDisplay) != 0) {
    return {};
  }
  return text;
}

std::u16string HexIdText(uint32_t id) { return FormatWindows(u"%08X", id); }

std::u16string AddressText(const uint8_t (&octets)[4]) {
  // Written out by hand: the lists make one for each of up to hundreds of thousands of devices.
  std::u16string text;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) text += u'.';
    const unsigned value = octets[i];
    if (value >= 100) text += static_cast<char16_t>(u'0' + value / 100);
    if (value >= 10) text += static_cast<char16_t>(u'0' + value / 10 % 10);
    text += static_cast<char16_t>(u'0' + value % 10);
  }
  return text;
}

}  // namespace kestrin
