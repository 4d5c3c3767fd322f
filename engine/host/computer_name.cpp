#include "engine/host/computer_name.h"

#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/win_error.h"

namespace kestrin {

std::u16string ComputerName;

void UpperCaseW(std::u16string& text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
  }
}

bool ComputerNameRead(uint32_t* errOut) {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) {
    const uint32_t error = platform::SetLastErrorFromErrno(errno);
    if (errOut != nullptr) *errOut = error;
    return false;
  }
  ComputerName = platform::Utf8ToUtf16(name).substr(0, kComputerNameMaxChars);
  UpperCaseW(ComputerName);
  if (errOut != nullptr) *errOut = 0;
  return true;
}

}  // namespace kestrin
