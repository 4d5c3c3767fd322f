#include "common/win_format.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr std::string_view kNullNarrow = "(null)";
constexpr std::u16string_view kNullWide = u"(null)";

// One parsed conversion.
struct Spec {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;  // none
  int sizeBits = 0;    // 0 default, 8, 16, 64
  char16_t type = 0;
};

// The next argument, or none when the list is used up.
class ArgCursor {
 public:
  explicit ArgCursor(std::span<const FormatArg> args) : args_(args) {}
  const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

 private:
  std::span<const FormatArg> args_;
  size_t next_ = 0;
};

std::u16string TextOf(const FormatArg& arg) {
  if (arg.kind() == FormatArg::Kind::kWideText) return std::u16string(arg.wide());
  return platform::Cp932ToUtf16(arg.narrow());
}

// The value of an integer argument cut to the conversion's width: 32 bits unless the conversion
// or the argument itself is 64 bits wide, as the Windows formatter reads its arguments.
uint64_t CutBits(const FormatArg& arg, const Spec& spec, bool isSigned) {
  int bits = spec.sizeBits;
  if (bits == 0) bits = arg.bytes() == 8 ? 64 : 32;
  const uint64_t raw = arg.bits();
  switch (bits) {
    case 8:
      return isSigned ? static_cast<uint64_t>(static_cast<int8_t>(raw)) : static_cast<uint8_t>(raw);
    case 16:
      return isSigned ? static_cast<uint64_t>(static_cast<int16_t>(raw))
                      : static_cast<uint16_t>(raw);
    case 32:
      return isSigned ? static_cast<uint64_t>(static_cast<int32_t>(raw))
                      : static_cast<uint32_t>(raw);
    default:
      return raw;
  }
}

void Pad(std::u16string& out, int count, char16_t c) {
  if (count > 0) out.append(static_cast<size_t>(count), c);
}

// Places a finished field (prefix such as sign or 0x, then body) in the width.
void PutField(std::u16string& out, const Spec& spec, std::u16string_view prefix,
              std::u16string_view body, bool zeroPadAllowed) {
  const int length = static_cast<int>(prefix.size() + body.size());
  const int fill = spec.width - length;
  if (spec.left) {
    out += prefix;
    out += body;
    Pad(out, fill, u' ');
  } else if (spec.zero && zeroPadAllowed) {
    out += prefix;
    Pad(out, fill, u'0');
    out += body;
  } else {
    Pad(out, fill, u' ');
    out += prefix;
    out += body;
  }
}

void PutInteger(std::u16string& out, const Spec& spec, const FormatArg& arg) {
  const bool isSigned = spec.type == u'd' || spec.type == u'i';
  const uint64_t value = CutBits(arg, spec, isSigned);
  const bool negative = isSigned && static_cast<int64_t>(value) < 0;
  uint64_t magnitude = negative ? 0 - value : value;
  const unsigned base = spec.type == u'o' ? 8 : (spec.type == u'x' || spec.type == u'X') ? 16 : 10;
  const char16_t* digitSet = spec.type == u'X' ? u"0123456789ABCDEF" : u"0123456789abcdef";

  std::u16string digits;
  while (magnitude != 0) {
    digits.push_back(digitSet[magnitude % base]);
    magnitude /= base;
  }
  const int minDigits = spec.precision < 0 ? 1 : spec.precision;
  while (static_cast<int>(digits.size()) < minDigits) digits.push_back(u'0');
  if (spec.alternate && base == 8 && (digits.empty() || digits.back() != u'0')) {
    digits.push_back(u'0');
  }
  std::reverse(digits.begin(), digits.end());

  std::u16string prefix;
  if (negative) {
    prefix = u"-";
  } else if (isSigned && spec.plus) {
    prefix = u"+";
  } else if (isSigned && spec.space) {
    prefix = u" ";
  }
  if (spec.alternate && base == 16 && value != 0) prefix += spec.type == u'X' ? u"0X" : u"0x";
  PutField(out, spec, prefix, digits, spec.precision < 0);
}

void PutText(std::u16string& out, const Spec& spec, std::u16string text) {
  if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
    text.resize(static_cast<size_t>(spec.precision));
  }
  PutField(out, spec, {}, text, false);
}

void PutChar(std::u16string& out, const Spec& spec, const FormatArg& arg) {
  std::u16string text;
  if (arg.kind() != FormatArg::Kind::kInteger) {
    text = TextOf(arg).substr(0, 1);
  } else if (arg.bytes() == 1) {
    const char byte = static_cast<char>(arg.bits());
    text = platform::Cp932ToUtf16(std::string_view(&byte, 1));
  } else {
    text.push_back(static_cast<char16_t>(arg.bits()));
  }
  PutField(out, spec, {}, text, false);
}

// Reads digits or '*' at format[i]; '*' takes an int argument.
int ReadField(std::u16string_view format, size_t& i, ArgCursor& args, bool& negativeStar) {
  negativeStar = false;
  if (i < format.size() && format[i] == u'*') {
    ++i;
    const FormatArg* arg = args.Next();
    if (arg == nullptr || arg->kind() != FormatArg::Kind::kInteger) return 0;
    const auto v = static_cast<int64_t>(CutBits(*arg, Spec{}, true));
    negativeStar = v < 0;
    return static_cast<int>(std::min<int64_t>(negativeStar ? -v : v, kFormatMaxField));
  }
  int value = 0;
  while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
    value = std::min(value * 10 + (format[i] - u'0'), kFormatMaxField);
    ++i;
  }
  return value;
}

bool StartsWith(std::u16string_view s, size_t i, std::u16string_view what) {
  return s.substr(i, what.size()) == what;
}

// Formats the conversion that starts at format[start] == '%'; returns the index after it.
size_t PutConversion(std::u16string& out, std::u16string_view format, size_t start,
                     ArgCursor& args) {
  size_t i = start + 1;
  if (i >= format.size()) {
    out += u'%';
    return i;
  }
  if (format[i] == u'%') {
    out += u'%';
    return i + 1;
  }
  Spec spec;
  for (; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c == u'-')
      spec.left = true;
    else if (c == u'+')
      spec.plus = true;
    else if (c == u' ')
      spec.space = true;
    else if (c == u'#')
      spec.alternate = true;
    else if (c == u'0')
      spec.zero = true;
    else
      break;
  }
  bool negative = false;
  spec.width = ReadField(format, i, args, negative);
  if (negative) spec.left = true;
  if (i < format.size() && format[i] == u'.') {
    ++i;
    spec.precision = ReadField(format, i, args, negative);
    if (negative) spec.precision = -1;
  }
  if (StartsWith(format, i, u"I64")) {
    spec.sizeBits = 64, i += 3;
  } else if (StartsWith(format, i, u"I32")) {
    spec.sizeBits = 32, i += 3;
  } else if (StartsWith(format, i, u"ll")) {
    spec.sizeBits = 64, i += 2;
  } else if (StartsWith(format, i, u"hh")) {
    spec.sizeBits = 8, i += 2;
  } else if (i < format.size()) {
    switch (format[i]) {
      case u'h':
        spec.sizeBits = 16, ++i;
        break;
      case u'I':
      case u'j':
      case u'z':
      case u't':
        spec.sizeBits = 64, ++i;
        break;
      case u'l':
      case u'w':
      case u'L':
        ++i;
        break;
    }
  }
  if (i >= format.size()) {
    out += format.substr(start);
    return i;
  }
  spec.type = format[i++];
  const bool number = spec.type == u'd' || spec.type == u'i' || spec.type == u'u' ||
                      spec.type == u'o' || spec.type == u'x' || spec.type == u'X';
  const bool text = spec.type == u's' || spec.type == u'S';
  const bool character = spec.type == u'c' || spec.type == u'C';
  if (!number && !text && !character) {
    out += format.substr(start, i - start);
    return i;
  }
  const FormatArg* arg = args.Next();
  if (arg == nullptr) return i;

  if (arg->kind() != FormatArg::Kind::kInteger) {
    PutText(out, spec, character ? TextOf(*arg).substr(0, 1) : TextOf(*arg));
  } else if (character) {
    PutChar(out, spec, *arg);
  } else if (text) {
    // An integer where a text was expected: its decimal digits, signed as its type is.
    Spec asNumber = spec;
    asNumber.type = arg->isSigned() ? u'd' : u'u';
    asNumber.sizeBits = 64;
    asNumber.precision = -1;
    PutInteger(out, asNumber, *arg);
  } else {
    PutInteger(out, spec, *arg);
  }
  return i;
}

}  // namespace

FormatArg::FormatArg(const char* text)
    : FormatArg(Kind::kNarrowText, text != nullptr ? text : kNullNarrow.data(),
                text != nullptr ? std::strlen(text) : kNullNarrow.size()) {}

FormatArg::FormatArg(const char16_t* text)
    : FormatArg(Kind::kWideText, text != nullptr ? text : kNullWide.data(),
                text != nullptr ? std::char_traits<char16_t>::length(text) : kNullWide.size()) {}

std::u16string FormatWindowsV(std::u16string_view format, std::span<const FormatArg> args) {
  std::u16string out;
  ArgCursor cursor(args);
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find(u'%', i);
    if (percent == std::u16string_view::npos) {
      out += format.substr(i);
      break;
    }
    out += format.substr(i, percent - i);
    i = PutConversion(out, format, percent, cursor);
  }
  return out;
}

std::u16string FormatInsertsV(std::u16string_view text, std::span<const FormatArg> args) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i >= text.size()) break;
    const char16_t e = text[i++];
    if (e >= u'1' && e <= u'9') {
      size_t index = e - u'0';
      if (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        index = index * 10 + (text[i++] - u'0');
      std::u16string conversion = u"%s";
      if (i < text.size() && text[i] == u'!') {
        const size_t close = text.find(u'!', i + 1);
        if (close != std::u16string_view::npos) {
          conversion = u"%" + std::u16string(text.substr(i + 1, close - i - 1));
          i = close + 1;
        }
      }
      if (index <= args.size()) out += FormatWindowsV(conversion, args.subspan(index - 1, 1));
      continue;
    }
    switch (e) {
      case u'0':
        return out;
      case u'n':
        out += u"\r\n";
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      default:
        out += e;  // "%%", "% ", "%.", "%!" and any other character stand for themselves
        break;
    }
  }
  return out;
}

}  // namespace kestrin
