#pragma once
// The small texts that the manager's lists show in their cells: Shift_JIS texts of the records in
// UTF-16, MAC addresses, times and ids in their display forms.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_field.h"

namespace kestrin {

// A Shift_JIS text of a record in UTF-16 (a character CP932 cannot hold becomes '?').
std::u16string ListText(std::string_view sjis);

// The text of a fixed field, bounded by the field.
template <size_t N>
std::u16string ListFieldText(const char (&field)[N]) {
  return ListText(FieldText(field));
}

// "%02X:%02X:%02X:%02X:%02X:%02X", or with '-' between the bytes.
std::u16string MacText(const uint8_t* mac, char16_t separator = u':');

// "%04d/%02d/%02d %02d:%02d:%02d" of seconds since 2000-01-01 local time; "" for a time past the
// stamps' years.
std::u16string DisplayTimeText(uint32_t seconds);

// "%08X".
std::u16string HexIdText(uint32_t id);

// "%d.%d.%d.%d".
std::u16string AddressText(const uint8_t (&octets)[4]);

}  // namespace kestrin
