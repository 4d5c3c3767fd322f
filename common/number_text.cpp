#include "common/number_text.h"

#include <algorithm>

namespace kestrin {
namespace {

template <typename Unsigned, typename Char>
Unsigned ParseDigits(const Char* text, int maxDigits) {
  if (text == nullptr || maxDigits < 1) return 0;
  bool negative = false;
  if (*text == '-' || *text == '+') {
    negative = *text == '-';
    ++text;
  }
  Unsigned value = 0;
  for (int digits = 0; digits < maxDigits && *text >= '0' && *text <= '9'; ++digits, ++text) {
    value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(*text - '0'));
  }
  return negative ? static_cast<Unsigned>(0u - value) : value;
}

std::u16string Thousands(uint64_t value, int flag) {
  std::u16string out;
  int inGroup = 0;
  do {
    if (flag == 1 && inGroup == 3) {
      out.push_back(u',');
      inGroup = 0;
    }
    out.push_back(static_cast<char16_t>(u'0' + value % 10));
    ++inGroup;
    value /= 10;
  } while (value != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

int32_t ParseDecimalA(const char* text, int maxDigits) {
  return static_cast<int32_t>(ParseDigits<uint32_t>(text, maxDigits));
}

int32_t ParseDecimalW(const char16_t* text, int maxDigits) {
  return static_cast<int32_t>(ParseDigits<uint32_t>(text, maxDigits));
}

int64_t ParseDecimal64A(const char* text, int maxDigits) {
  return static_cast<int64_t>(ParseDigits<uint64_t>(text, maxDigits));
}

std::u16string FormatThousandsW(uint32_t value, int flag) { return Thousands(value, flag); }

std::u16string FormatThousands64W(uint64_t value, int flag) { return Thousands(value, flag); }

}  // namespace kestrin
