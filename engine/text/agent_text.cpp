#include "engine/text/agent_text.h"

#include <algorithm>
#include <cstdint>

#include "engine/text/text_encoding_convert.h"
#include "engine/text/text_encoding_detect.h"

namespace kestrin {

std::string AgentTextToSjis(std::string_view bytes) {
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b >= 0x01 && b <= 0x80;
  });
  if (plain) return std::string(bytes);
  std::string converted;
  int result = -1;
  switch (TextEncodingDetect(bytes, 1)) {
    case kTextEucJp:
      result = EucToSjis(bytes, converted, 0);
      break;
    case kTextUtf8:
      result = Utf8ToSjis(bytes, converted, 0);
      break;
    case kTextUtf16Le:
      result = Utf16ToSjis(false, bytes, converted, 0);
      break;
    case kTextUtf16Be:
      result = Utf16ToSjis(true, bytes, converted, 0);
      break;
    default:
      break;
  }
  return result == 0 ? converted : std::string(bytes);
}

}  // namespace kestrin
