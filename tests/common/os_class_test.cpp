#include "common/os_class.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(OsClassTest, TextTable) {
  struct Case {
    uint8_t type, subtype, role;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 0, ""},
      {1, 5, 0, "Windows NT3.51 Server"},
      {1, 5, 1, "Windows NT3.51"},
      {2, 6, 2, "Windows NT4.0 Server"},
      {3, 7, 1, "Windows 2000"},
      {4, 7, 3, "Windows 2000 Server"},
      {1, 8, 1, "Windows XP"},
      {2, 19, 2, "Windows Server 2016"},
      {1, 18, 1, "Windows 10"},
      {3, 31, 0, "Windows Samba"},
      {3, 0, 0, "Windows Machine"},
      {2, 20, 0, "Windows Machine"},
      {2, 254, 0, "Windows Machine"},
      {5, 0, 0, "UNKNOWN MACHINE"},
      {10, 0, 0, "UNIX Machine"},
      {10, 1, 0, "SUN UNIX"},
      {10, 4, 31, "Linux"},
      {10, 9, 0, "UNKNOWN UNIX"},
      {11, 2, 0, "Mac Machine"},
      {12, 1, 0, "AS/400"},
      {12, 5, 0, "HITAC HOST"},
      {12, 0, 0, "UNKNOWN HOST"},
      {13, 0, 0, "VMS Machine"},
      {14, 0, 0, "Print \x8B\x40\x8A\xED"},
      {15, 1, 0, "Network H/W"},
      {16, 0, 0, "UPS"},
      {255, 0, 0, "UNKNOWN Machine"},
      {17, 0, 0, "UNKNOWN MACHINE"},
      {6, 0, 0, "UNKNOWN MACHINE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype) + "/" +
                 std::to_string(c.role));
    EXPECT_EQ(OsClassText(c.type, c.subtype, c.role), c.text);
    EXPECT_LE(OsClassText(c.type, c.subtype, c.role).size(), 31u);
  }
}

}  // namespace
}  // namespace kestrin
