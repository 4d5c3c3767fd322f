#include "platform/win_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace kestrin::platform {
namespace {

TEST(WinErrorTest, ErrnoMapsToWindowsErrors) {
  const struct {
    int err;
    uint32_t expected;
  } cases[] = {
      {0, 0},       {EACCES, 5}, {EPERM, 5},          {EISDIR, 5},  {EEXIST, 80},
      {EMFILE, 4},  {ENFILE, 4}, {EWOULDBLOCK, 32},   {ENOSPC, 39}, {EDQUOT, 39},
      {EINVAL, 87}, {EBADF, 6},  {ENAMETOOLONG, 123}, {ENOTDIR, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(WinErrorFromErrno(c.err), c.expected);
  }
  EXPECT_EQ(WinErrorFromErrno(EEXIST, "/tmp", ExistsMeaning::kAlreadyExists), 183u);
  EXPECT_EQ(WinErrorFromErrno(ENOENT, "/tmp/no-such-file"), 2u);
  EXPECT_EQ(WinErrorFromErrno(ENOENT, "/no-such-folder/file"), 3u);
}

TEST(WinErrorTest, LastErrorBelongsToTheThread) {
  SetLastErrorFromErrno(EACCES);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(32);
  }).join();
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(GetLastErrno(), EACCES);
}

}  // namespace
}  // namespace kestrin::platform
