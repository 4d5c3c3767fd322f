#include "platform/unix_address.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace kestrin::platform {
namespace {

constexpr size_t kHead = offsetof(sockaddr_un, sun_path);
constexpr size_t kRoom = sizeof(sockaddr_un::sun_path);  // 108 on Linux

TEST(UnixAddressTest, PathsThatDoNotFitWholeAreRefusedNeverCut) {
  struct Case {
    const char* name;
    std::string path;
    UnixNameKind kind;
    bool accepted;
    size_t length;  // when accepted
  } cases[] = {
      {"short path", "/run/kestrin/x.ctl", UnixNameKind::kPathOnly, true, kHead + 19},
      {"longest path that fits", std::string(kRoom - 1, 'a'), UnixNameKind::kPathOnly, true,
       kHead + kRoom},
      {"one byte too long", std::string(kRoom, 'a'), UnixNameKind::kPathOnly, false, 0},
      {"far too long", std::string(300, 'a'), UnixNameKind::kPathOnly, false, 0},
      {"empty", "", UnixNameKind::kPathOnly, false, 0},
      {"with a NUL inside", std::string("/run/a\0b", 8), UnixNameKind::kPathOnly, false, 0},
      {"abstract name", "@notify", UnixNameKind::kPathOrAbstract, true, kHead + 7},
      {"longest abstract name", "@" + std::string(kRoom - 1, 'n'), UnixNameKind::kPathOrAbstract,
       true, kHead + kRoom},
      {"abstract name too long", "@" + std::string(kRoom, 'n'), UnixNameKind::kPathOrAbstract,
       false, 0},
      {"'@' is a plain name where no abstract name is allowed", "@notify", UnixNameKind::kPathOnly,
       true, kHead + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sockaddr_un address;
    socklen_t length = 99;
    ASSERT_EQ(UnixAddressMake(c.path, address, length, c.kind), c.accepted);
    EXPECT_EQ(address.sun_family, AF_UNIX);
    if (!c.accepted) {
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(address.sun_path[0], '\0');
      continue;
    }
    EXPECT_EQ(length, c.length);
    EXPECT_LE(length, sizeof address);
    if (c.kind == UnixNameKind::kPathOrAbstract && c.path[0] == '@') {
      EXPECT_EQ(address.sun_path[0], '\0');
      EXPECT_EQ(std::string(address.sun_path + 1, c.path.size() - 1), c.path.substr(1));
    } else {
      EXPECT_EQ(std::string(address.sun_path), c.path);
    }
  }
}

}  // namespace
}  // namespace kestrin::platform
