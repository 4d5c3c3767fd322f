#pragma once
// A path as the library's callers give it: 8-bit text in code page 932, or UTF-16. Both are
// checked against the 259-unit limit in their own form and turned into UTF-8 before any system
// call sees them.

#include <string>
#include <string_view>

namespace kestrin {

inline constexpr size_t kMaxPathUnits = 259;

class PathArg {
 public:
  PathArg(const char* cp932)
      : narrow_(cp932 != nullptr ? std::string_view(cp932) : std::string_view()),
        isNull_(cp932 == nullptr),
        wide_(false) {}
  PathArg(const std::string& cp932) : narrow_(cp932), isNull_(false), wide_(false) {}
  PathArg(std::string_view cp932) : narrow_(cp932), isNull_(false), wide_(false) {}
  PathArg(const char16_t* utf16)
      : wideText_(utf16 != nullptr ? std::u16string_view(utf16) : std::u16string_view()),
        isNull_(utf16 == nullptr),
        wide_(true) {}
  PathArg(const std::u16string& utf16) : wideText_(utf16), isNull_(false), wide_(true) {}
  PathArg(std::u16string_view utf16) : wideText_(utf16), isNull_(false), wide_(true) {}

  bool IsWide() const { return wide_; }
  bool IsNull() const { return isNull_; }
  size_t Units() const { return wide_ ? wideText_.size() : narrow_.size(); }

  // The UTF-8 form, or false when the path is null, empty or longer than 259 units.
  bool ToUtf8(std::string& out) const;

  // This path joined with a name of the same width ("<this>/<name>", or the name alone when this
  // path is null), checked as one path.
  bool JoinToUtf8(const PathArg& name, std::string& out) const;

 private:
  std::string_view narrow_;
  std::u16string_view wideText_;
  bool isNull_;
  bool wide_;
};

}  // namespace kestrin
