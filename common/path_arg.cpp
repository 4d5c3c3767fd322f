#include "common/path_arg.h"

#include "platform/codepage.h"

namespace kestrin {

bool PathArg::ToUtf8(std::string& out) const {
  if (isNull_ || Units() == 0 || Units() > kMaxPathUnits) return false;
  out = wide_ ? platform::Utf16ToUtf8(wideText_) : platform::Cp932ToUtf8(narrow_);
  return true;
}

bool PathArg::JoinToUtf8(const PathArg& name, std::string& out) const {
  if (name.isNull_ || name.Units() == 0) return false;
  if (isNull_) return name.ToUtf8(out);
  if (wide_ != name.wide_) return false;
  if (wide_) {
    std::u16string joined(wideText_);
    joined += u'/';
    joined += name.wideText_;
    return PathArg(joined).ToUtf8(out);
  }
  std::string joined(narrow_);
  joined += '/';
  joined += name.narrow_;
  return PathArg(joined).ToUtf8(out);
}

}  // namespace kestrin
