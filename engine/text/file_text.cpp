#include "engine/text/file_text.h"

#include "common/text_file_encoding.h"
#include "engine/text/text_encoding_convert.h"
#include "platform/codepage.h"

namespace kestrin {

std::string FileTextToSjis(std::string_view bytes) {
  const TextFileEncodingChoice choice = TextFileEncodingOf(bytes);
  const std::string_view text = bytes.substr(choice.markBytes);
  switch (choice.encoding) {
    case TextFileEncoding::kUtf8:
      return platform::Utf8ToCp932(text);
    case TextFileEncoding::kUtf16Le:
    case TextFileEncoding::kUtf16Be:
      return platform::Utf16ToCp932(
          platform::Utf16BytesToUtf16(text, choice.encoding == TextFileEncoding::kUtf16Be));
    case TextFileEncoding::kEucJp: {
      std::string converted;
      if (EucToSjis(text, converted, 0) == 0) return converted;
      break;
    }
    case TextFileEncoding::kShiftJis:
      break;
  }
  return std::string(text);
}

}  // namespace kestrin
