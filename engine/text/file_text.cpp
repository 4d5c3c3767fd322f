#include "engine/text/file_text.h"

#include <algorithm>
#include <cstdint>

#include "engine/text/text_encoding_convert.h"
#include "engine/text/text_encoding_detect.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string Utf16BytesToSjis(std::string_view bytes, bool bigEndian) {
  return platform::Utf16ToCp932(platform::Utf16BytesToUtf16(bytes, bigEndian));
}

}  // namespace

std::string FileTextToSjis(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return platform::Utf8ToCp932(bytes.substr(kUtf8Bom.size()));
  if (bytes.starts_with(kUtf16LeBom)) return Utf16BytesToSjis(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeBom)) return Utf16BytesToSjis(bytes.substr(2), true);
  const bool plain = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (plain) return std::string(bytes);
  // A file is not an agent's short text: valid UTF-8 is UTF-8, however few its sequences.
  switch (TextEncodingDetect(bytes, 0)) {
    case kTextUtf8:
      return platform::Utf8ToCp932(bytes);
    case kTextUtf16Le:
      return Utf16BytesToSjis(bytes, false);
    case kTextUtf16Be:
      return Utf16BytesToSjis(bytes, true);
    case kTextEucJp: {
      std::string converted;
      if (EucToSjis(bytes, converted, 0) == 0) return converted;
      break;
    }
    default:
      break;
  }
  return std::string(bytes);
}

}  // namespace kestrin
