#include "common/res_string.h"

#include <algorithm>
#include <cstring>

namespace kestrin {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The text cut to at most maxChars characters, never between the halves of a surrogate pair.
std::u16string_view Cut(std::u16string_view text, size_t maxChars) {
  if (text.size() <= maxChars) return text;
  size_t n = maxChars;
  if (n > 0 && IsHighSurrogate(text[n - 1])) --n;
  return text.substr(0, n);
}

}  // namespace

std::u16string_view ResStringText(uint32_t id) {
  const auto it =
      std::lower_bound(kProgramStrings.begin(), kProgramStrings.end(), id,
                       [](const ResStringEntry& entry, uint32_t key) { return entry.id < key; });
  if (it == kProgramStrings.end() || it->id != id) return kMissingResString;
  return it->text;
}

char16_t* LoadResString(uint32_t id, char16_t* buffer, size_t bufferChars) {
  if (buffer == nullptr || bufferChars == 0) return buffer;
  std::memset(buffer, 0, bufferChars * sizeof(char16_t));
  const std::u16string_view text = Cut(ResStringText(id), bufferChars - 1);
  std::copy(text.begin(), text.end(), buffer);
  return buffer;
}

size_t FormatResStringV(char16_t* out, size_t outChars, uint32_t id,
                        std::span<const FormatArg> args) {
  if (out == nullptr || outChars == 0) return 0;
  const std::u16string_view format = Cut(ResStringText(id), kResStringMaxChars - 1);
  const std::u16string full = FormatWindowsV(format, args);
  const std::u16string_view text = Cut(full, std::min(outChars, kResStringMaxChars) - 1);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = u'\0';
  return text.size();
}

std::u16string FormatResMessageV(uint32_t id, std::span<const FormatArg> args) {
  return FormatInsertsV(Cut(ResStringText(id), kResMessageMaxChars - 1), args);
}

}  // namespace kestrin
