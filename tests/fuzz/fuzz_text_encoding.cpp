// An agent's system description is any bytes the agent likes, and so is a white-list file.
// Detection and every converter must read only those bytes and hold whatever output they produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/text/file_text.h"
#include "engine/text/text_encoding_convert.h"
#include "engine/text/text_encoding_detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin;
  if (size == 0) return 0;
  // The first byte picks the line-end flags; the rest is the text.
  const uint32_t flags = (data[0] & 0x07u) << 13;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int code = TextEncodingDetect(text, 1);
  if (code < -3 || (code > 6 && code < 129) || code > 131) std::abort();
  DetectUtf8OrJis(text, 0);
  std::string out;
  EucToSjis(text, out, flags);
  if (out.size() > 2 * text.size()) std::abort();
  Utf8ToSjis(text, out, flags);
  if (out.size() > 2 * text.size()) std::abort();
  Utf16ToSjis(false, text, out, flags);
  Utf16ToSjis(true, text, out, flags);
  if (out.size() > text.size() + 2) std::abort();
  Utf8DecodeChar(text);
  FileTextToSjis(text);
  return 0;
}
