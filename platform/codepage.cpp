#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

namespace kestrin::platform {
namespace {

enum class Input { kSjis, kUtf8, kUtf16, kEucJp };

// Bytes of the input character at p, so that a character that does not convert becomes one '?'.
size_t CharacterLength(Input input, const char* p, size_t left) {
  const auto b = static_cast<unsigned char>(p[0]);
  switch (input) {
    case Input::kSjis:
      return IsSjisLeadByte(b) && left >= 2 ? 2 : 1;
    case Input::kEucJp:
      return b == 0x8F ? std::min<size_t>(3, left) : b >= 0x80 ? std::min<size_t>(2, left) : 1;
    case Input::kUtf8: {
      const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      // Count only continuation bytes, so that a broken sequence never eats a good character.
      size_t len = 1;
      while (len < n && len < left && (static_cast<unsigned char>(p[len]) & 0xC0) == 0x80) ++len;
      return len;
    }
    case Input::kUtf16: {
      if (left < 4) return 2;
      const auto unit = static_cast<char16_t>(b | (static_cast<unsigned char>(p[1]) << 8));
      return unit >= 0xD800 && unit <= 0xDBFF ? 4 : 2;  // a whole surrogate pair
    }
  }
  return 1;
}

// One iconv descriptor per direction and thread: descriptors are not thread-safe and opening one
// per call is costly.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in whole; `question` is the '?' of the target encoding, put in place of each input
  // character that does not convert.
  std::string Run(const char* in, size_t inBytes, Input input, std::string_view question) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(inBytes * 2 + 16);
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inBytes;
    size_t used = 0;
    while (inLeft > 0) {
      char* outPtr = out.data() + used;
      size_t outLeft = out.size() - used;
      const size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      used = out.size() - outLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ (no mapping or invalid input) or EINVAL (cut sequence at the end): replace one
      // input character and go on.
      size_t skip = std::min(CharacterLength(input, inPtr, inLeft), inLeft);
      if (out.size() - used < question.size()) out.resize(out.size() * 2);
      std::memcpy(out.data() + used, question.data(), question.size());
      used += question.size();
      inPtr += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

constexpr std::string_view kQuestion8 = "?";
constexpr char kQuestion16Bytes[] = {'?', '\0'};
constexpr std::string_view kQuestion16(kQuestion16Bytes, 2);

std::u16string BytesToU16(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Code page 932, UTF-8 and UTF-16 agree on the 128 ASCII characters: a text of nothing else, as
// most names, addresses and dates are, is copied without the converter, which costs far more.
template <class Unit>
bool AllAscii(std::basic_string_view<Unit> text) {
  return std::all_of(text.begin(), text.end(), [](Unit unit) {
    return static_cast<std::make_unsigned_t<Unit>>(unit) < 0x80;
  });
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  thread_local Converter conv("UTF-8", "CP932");
  return conv.Run(cp932.data(), cp932.size(), Input::kSjis, kQuestion8);
}

std::string Utf8ToCp932(std::string_view utf8) {
  thread_local Converter conv("CP932", "UTF-8");
  return conv.Run(utf8.data(), utf8.size(), Input::kUtf8, kQuestion8);
}

std::u16string Cp932ToUtf16(std::string_view cp932) {
  if (AllAscii(cp932)) return std::u16string(cp932.begin(), cp932.end());
  thread_local Converter conv("UTF-16LE", "CP932");
  return BytesToU16(conv.Run(cp932.data(), cp932.size(), Input::kSjis, kQuestion16));
}

std::string Utf16ToCp932(std::u16string_view utf16) {
  if (AllAscii(utf16)) return std::string(utf16.begin(), utf16.end());
  thread_local Converter conv("CP932", "UTF-16LE");
  return conv.Run(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, Input::kUtf16,
                  kQuestion8);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  thread_local Converter conv("UTF-8", "UTF-16LE");
  return conv.Run(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, Input::kUtf16,
                  kQuestion8);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  thread_local Converter conv("UTF-16LE", "UTF-8");
  return BytesToU16(conv.Run(utf8.data(), utf8.size(), Input::kUtf8, kQuestion16));
}

std::u16string EucJpToUtf16(std::string_view eucJp) {
  thread_local Converter conv("UTF-16LE", "EUC-JP");
  return BytesToU16(conv.Run(eucJp.data(), eucJp.size(), Input::kEucJp, kQuestion16));
}

std::u16string Utf16BytesToUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = bigEndian ? static_cast<char16_t>(first << 8 | second)
                         : static_cast<char16_t>(second << 8 | first);
  }
  return units;
}

}  // namespace kestrin::platform
