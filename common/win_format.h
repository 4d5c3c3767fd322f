#pragma once
// The formatter that the system's texts are written for: printf-style conversions with the
// Windows rules of a wide format, and the numbered inserts of the Windows message formatter.
// Arguments are typed (FormatArg), so a conversion can never read an argument that is not there
// or read it as the wrong type.
//
// Conversions: %[flags][width][.precision][size]type with flags "-+ #0", width and precision as
// digits or '*' (an int argument), sizes h hh l ll w I I32 I64 L j z t, types d i u o x X c C s S
// and %% for a '%'. In a wide format %s and %ls/%ws take a wide text and %hs and %S a narrow
// (Shift_JIS) one; each text argument is in fact taken in its own width, narrow texts converted
// from code page 932. Integers follow the Windows widths: without a 64-bit size (I64, ll) a
// 32-bit value is formatted, so "%d" of 0xFFFFFFFFu gives -1; a 64-bit argument always keeps its
// 64 bits. An integer under %s is written in decimal, a text under a number conversion as text.
// A missing argument formats as nothing; an unknown conversion is copied as it stands.
//
// Inserts (FormatInserts): %1..%99 insert that argument, by default as %s, or with a printf
// conversion between '!' marks (%2!08X!); %n is CR LF, %r CR, %t TAB, %0 ends the text, and
// "%%", "% ", "%.", "%!" give the character after the '%'.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kestrin {

// One argument of a format: an integer of any width, or a narrow or wide text. It refers to the
// caller's text, which must outlive the formatting call (temporaries do). A character pointer is
// read up to its terminator: pass a record's fixed field as a bounded view (FieldText).
class FormatArg {
 public:
  enum class Kind : uint8_t { kInteger, kNarrowText, kWideText };

  template <typename T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>) FormatArg(T value)
      : kind_(Kind::kInteger), bytes_(sizeof(T)) {
    using Underlying = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                   std::type_identity<T>>::type;
    const auto v = static_cast<Underlying>(value);
    signed_ = std::is_signed_v<Underlying>;
    // Signed values are kept sign-extended, so any width can be cut from them.
    bits_ = std::is_signed_v<Underlying> ? static_cast<uint64_t>(static_cast<int64_t>(v))
                                         : static_cast<uint64_t>(v);
  }
  FormatArg(const char* text);
  FormatArg(std::string_view text) : FormatArg(Kind::kNarrowText, text.data(), text.size()) {}
  FormatArg(const std::string& text) : FormatArg(std::string_view(text)) {}
  FormatArg(const char16_t* text);
  FormatArg(std::u16string_view text) : FormatArg(Kind::kWideText, text.data(), text.size()) {}
  FormatArg(const std::u16string& text) : FormatArg(std::u16string_view(text)) {}

  Kind kind() const { return kind_; }
  // Integers: the value's bytes (1, 2, 4, 8) and its bits, sign-extended when it is signed.
  size_t bytes() const { return bytes_; }
  bool isSigned() const { return signed_; }
  uint64_t bits() const { return bits_; }
  // Texts; a null pointer reads as "(null)".
  std::string_view narrow() const { return {static_cast<const char*>(text_), length_}; }
  std::u16string_view wide() const { return {static_cast<const char16_t*>(text_), length_}; }

 private:
  FormatArg(Kind kind, const void* text, size_t length)
      : kind_(kind), text_(text), length_(length) {}

  Kind kind_;
  uint8_t bytes_ = 0;
  bool signed_ = false;
  uint64_t bits_ = 0;
  const void* text_ = nullptr;
  size_t length_ = 0;
};

// Widths and precisions above this are taken as it, so a format cannot ask for gigabytes.
inline constexpr int kFormatMaxField = 4096;

std::u16string FormatWindowsV(std::u16string_view format, std::span<const FormatArg> args);
std::u16string FormatInsertsV(std::u16string_view text, std::span<const FormatArg> args);

template <typename... Args>
std::u16string FormatWindows(std::u16string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatWindowsV(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <typename... Args>
std::u16string FormatInserts(std::u16string_view text, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatInsertsV(text, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace kestrin
