#include "manager/edit_text.h"

#include <cstring>
#include <string>

#include "common/sjis_text.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

bool PairAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && platform::IsSjisLeadByte(static_cast<unsigned char>(text[i])) &&
         platform::IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]));
}

}  // namespace

size_t GetTrimmedEditText(std::u16string_view text, char* buffer, size_t bufferSize) {
  if (bufferSize == 0) return 0;
  std::memset(buffer, 0, bufferSize);
  std::string bytes = platform::Utf16ToCp932(text);
  bytes.resize(SjisTruncate(bytes, bufferSize - 1));

  // Blanks and control characters at both ends (neither can be half of a double-byte pair).
  size_t first = 0;
  size_t last = bytes.size();
  while (first < last && static_cast<unsigned char>(bytes[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(bytes[last - 1]) <= 0x20) --last;
  const std::string_view trimmed(bytes.data() + first, last - first);

  // Doubled backslashes become one; pairs are copied whole. Remember whether the text ends in a
  // pair, whose second byte may be 0x5C without being a backslash.
  std::string out;
  bool endsInPair = false;
  for (size_t i = 0; i < trimmed.size();) {
    if (PairAt(trimmed, i)) {
      out.append(trimmed.substr(i, 2));
      i += 2;
      endsInPair = true;
      continue;
    }
    endsInPair = false;
    out += trimmed[i];
    i += (trimmed[i] == '\\' && i + 1 < trimmed.size() && trimmed[i + 1] == '\\') ? 2 : 1;
  }
  if (!endsInPair && !out.empty() && out.back() == '\\') out.pop_back();
  const size_t leading = out.find_first_not_of('\\');
  out.erase(0, leading == std::string::npos ? out.size() : leading);

  std::memcpy(buffer, out.data(), out.size());
  return out.size();
}

}  // namespace kestrin
