#include "engine/core/file_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

TEST(FileProbeTest, MissingFileIsMinusOneAndReadOnlyFileIsOne) {
  testing::TempDir dir;
  uint32_t error = 99;
  EXPECT_EQ(FileProbe(dir.File("missing").c_str(), &error), -1);
  EXPECT_EQ(error, 2u);

  testing::WriteWholeFile(dir.File("plain"), "x");
  EXPECT_EQ(FileProbe(dir.File("plain").c_str(), &error), 0);
  EXPECT_EQ(error, 0u);

  testing::WriteWholeFile(dir.File("locked"), "x");
  ::chmod(dir.File("locked").c_str(), 0444);
  EXPECT_EQ(FileProbe(dir.File("locked").c_str(), &error), 1);
  EXPECT_EQ(FileProbe(dir.File("nofolder/x").c_str(), &error), -1);
  EXPECT_EQ(error, 3u);
}

// A name with a wildcard names no one file, even where files would match it.
TEST(FileProbeTest, ANameWithAWildcardDoesNotExist) {
  testing::TempDir dir;
  testing::WriteWholeFile(dir.File("00-11-22-33-44-55.name.dev"), "x");
  for (const char* name : {"*", "00-11-22-33-44-55.*", "00-11-22-33-44-5?.name.dev", "?"}) {
    SCOPED_TRACE(name);
    uint32_t error = 99;
    EXPECT_EQ(FileProbe(dir.File(name).c_str(), &error), -1);
    EXPECT_EQ(error, 2u);
  }
}

}  // namespace
}  // namespace kestrin
