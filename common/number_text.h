#pragma once
// Decimal numbers in the system's texts: bounded parsing of 8-bit and UTF-16 digits, and the
// display form with thousands separators that the manager's lists show.

#include <cstdint>
#include <string>

namespace kestrin {

// Reads a decimal number: an optional first '-' or '+' (not counted in maxDigits; '-' negates),
// then digits until a non-digit, NUL or maxDigits digits. No digit, a null text or maxDigits
// below 1 gives 0. The value is accumulated unsigned, so ten or more digits wrap modulo 2^32
// (2^64 for the 64-bit form) instead of overflowing.
int32_t ParseDecimalA(const char* text, int maxDigits);
int32_t ParseDecimalW(const char16_t* text, int maxDigits);
int64_t ParseDecimal64A(const char* text, int maxDigits);

// The decimal digits of value, with ',' between groups of three digits counted from the right
// when flag is 1; "0" for zero.
std::u16string FormatThousandsW(uint32_t value, int flag);
std::u16string FormatThousands64W(uint64_t value, int flag);

}  // namespace kestrin
