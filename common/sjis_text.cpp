#include "common/sjis_text.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace kestrin {
namespace {

using platform::IsSjisLeadByte;
using platform::IsSjisTrailByte;

// Whether the byte at i starts a double-byte character that lies wholly inside the limit.
bool IsPairAt(const unsigned char* bytes, size_t i, size_t limit) {
  return IsSjisLeadByte(bytes[i]) && i + 1 < limit && IsSjisTrailByte(bytes[i + 1]);
}

unsigned char UpperAscii(unsigned char b) {
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 0x20) : b;
}

unsigned char LowerAscii(unsigned char b) {
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 0x20) : b;
}

// Folds the single bytes of text in place up to its NUL or `limit` bytes; double-byte characters
// stay as they are.
void FoldInPlace(char* text, size_t limit, unsigned char (*fold)(unsigned char)) {
  if (text == nullptr) return;
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (size_t i = 0; i < limit && bytes[i] != 0; ++i) {
    if (IsPairAt(bytes, i, limit)) {
      ++i;
    } else {
      bytes[i] = fold(bytes[i]);
    }
  }
}

// Copies text up to its NUL or n bytes into a zero-filled buffer, folding single bytes a..z.
std::array<unsigned char, kCompareNoCaseMax> FoldedCopy(const char* text, size_t n) {
  std::array<unsigned char, kCompareNoCaseMax> out{};
  if (text == nullptr) return out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < n && bytes[i] != 0; ++i) {
    if (IsPairAt(bytes, i, n)) {
      out[i] = bytes[i];
      ++i;
      out[i] = bytes[i];
    } else {
      out[i] = UpperAscii(bytes[i]);
    }
  }
  return out;
}

std::array<char16_t, kCompareNoCaseMax> FoldedCopy(const char16_t* text, size_t n) {
  std::array<char16_t, kCompareNoCaseMax> out{};
  if (text == nullptr) return out;
  for (size_t i = 0; i < n && text[i] != u'\0'; ++i) {
    out[i] = text[i] >= u'a' && text[i] <= u'z' ? static_cast<char16_t>(text[i] - 0x20) : text[i];
  }
  return out;
}

int Sign(int difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

}  // namespace

void SjisUpperCase(char* text, size_t limit) { FoldInPlace(text, limit, UpperAscii); }

void SjisLowerCase(char* text, size_t limit) { FoldInPlace(text, limit, LowerAscii); }

int SjisCompareNoCase(const char* a, const char* b, size_t n) {
  n = std::min(n, kCompareNoCaseMax);
  const auto left = FoldedCopy(a, n);
  const auto right = FoldedCopy(b, n);
  for (size_t i = 0; i < n; ++i) {
    if (left[i] != right[i]) return Sign(int{left[i]} - int{right[i]});
  }
  return 0;
}

int CompareNoCaseW(const char16_t* a, const char16_t* b, size_t n) {
  n = std::min(n, kCompareNoCaseMax);
  const auto left = FoldedCopy(a, n);
  const auto right = FoldedCopy(b, n);
  for (size_t i = 0; i < n; ++i) {
    const int low = (left[i] & 0xFF) - (right[i] & 0xFF);
    if (low != 0) return Sign(low);
    const int high = (left[i] >> 8) - (right[i] >> 8);
    if (high != 0) return Sign(high);
  }
  return 0;
}

size_t SjisTruncate(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t length = 0;
  while (length < maxBytes) {
    const size_t step = IsSjisLeadByte(static_cast<unsigned char>(text[length])) ? 2 : 1;
    if (length + step > maxBytes) break;
    length += step;
  }
  return length;
}

}  // namespace kestrin
