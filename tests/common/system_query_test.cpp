#include "common/system_query.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(SystemQueryTest, VersionClassification) {
  const struct {
    uint32_t platform, major, minor, build, product, code;
  } cases[] = {
      {kPlatform9x, 4, 0, 950, 1, 1},
      {kPlatform9x, 4, 0, 949, 1, 0},
      {kPlatform9x, 4, 0, 1080, 1, 2},
      {kPlatform9x, 4, 3, 1212, 1, 3},
      {kPlatform9x, 4, 10, 1998, 1, 4},
      {kPlatform9x, 4, 10, 2182, 1, 5},
      {kPlatform9x, 4, 10, 2222, 1, 6},
      {kPlatform9x, 4, 10, 1997, 1, 0},
      {kPlatform9x, 4, 90, 3000, 1, 7},
      {kPlatformNt, 3, 51, 1057, 1, 101},
      {kPlatformNt, 4, 0, 1381, 1, 102},
      {kPlatformNt, 5, 0, 2195, 1, 103},
      {kPlatformNt, 5, 1, 2600, 1, 104},
      {kPlatformNt, 5, 2, 3790, 3, 105},
      {kPlatformNt, 6, 0, 6002, 1, 106},
      {kPlatformNt, 6, 0, 6002, 3, 108},
      {kPlatformNt, 6, 1, 7601, 1, 107},
      {kPlatformNt, 6, 1, 7601, 2, 109},
      {kPlatformNt, 6, 3, 9600, 1, 110},
      {kPlatformNt, 6, 3, 9600, 3, 111},
      {kPlatformNt, 10, 0, 19045, 1, 112},
      {kPlatformNt, 10, 0, 17763, 3, 113},
      {kPlatformNt, 6, 5, 1, 1, 0},
      {kPlatformNt, 11, 0, 1, 1, 0},
      {3, 10, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor << " "
                                    << c.build << " type " << c.product);
    EXPECT_EQ(OsVersionClassify(c.platform, c.major, c.minor, c.build, c.product), c.code);
  }
  EXPECT_EQ(OsVersionQuery(), kOsWindows10);
  EXPECT_EQ(OsVersionCode, kOsWindows10);
}

TEST(SystemQueryTest, AdministrativeAccountsGiveNoExtraName) {
  EXPECT_EQ(ExtraAccountNameFor(u"administrator"), u"");
  EXPECT_EQ(ExtraAccountNameFor(u"System"), u"");
  EXPECT_EQ(ExtraAccountNameFor(u"root"), u"");
  EXPECT_EQ(ExtraAccountNameFor(u"tanaka"), u"tanaka");
}

TEST(SystemQueryTest, TokenAndFolders) {
  EXPECT_EQ(IsWow64(), 0);
  EXPECT_EQ(IsLimitedToken(), ::geteuid() == 0 ? 0 : 1);
  EXPECT_FALSE(SpecialFolderPath(kCsidlPersonal).empty());
  EXPECT_EQ(SpecialFolderPath(0x7777), u"/");
}

}  // namespace
}  // namespace kestrin
