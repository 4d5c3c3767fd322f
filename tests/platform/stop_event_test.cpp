// The stop event: manual reset, wakes a waiter on another thread, and wins over a ready socket
// when a loop polls both.

#include "platform/stop_event.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

TEST(StopEventTest, StaysSetUntilReset) {
  StopEvent stop;
  ASSERT_EQ(stop.Create(), 0u);
  EXPECT_EQ(stop.Wait(0), kErrorWaitTimeout);
  EXPECT_EQ(stop.Wait(10), kErrorWaitTimeout);
  ASSERT_EQ(stop.Set(), 0u);
  ASSERT_EQ(stop.Set(), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stop.Wait(0), 0u);
  ASSERT_EQ(stop.Reset(), 0u);
  EXPECT_FALSE(stop.IsSet());
}

TEST(StopEventTest, SetOnAnotherThreadWakesAnEndlessWait) {
  StopEvent stop;
  ASSERT_EQ(stop.Create(), 0u);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Set();
  });
  EXPECT_EQ(stop.Wait(-1), 0u);
  setter.join();
}

TEST(StopEventTest, LoopSeesStopBeforeWork) {
  StopEvent stop;
  ASSERT_EQ(stop.Create(), 0u);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
  UniqueFd a(pair[0]), b(pair[1]);

  EXPECT_EQ(StopEventWaitWith(stop, a.Get(), 0), StopWait::kTimeout);
  ASSERT_EQ(::send(b.Get(), "x", 1, 0), 1);
  EXPECT_EQ(StopEventWaitWith(stop, a.Get(), 0), StopWait::kReadable);
  stop.Set();
  EXPECT_EQ(StopEventWaitWith(stop, a.Get(), 1000), StopWait::kStop);
}

TEST(StopEventTest, UncreatedEventIsAnInvalidHandle) {
  StopEvent stop;
  EXPECT_EQ(stop.Set(), kErrorInvalidHandle);
  EXPECT_EQ(stop.Wait(0), kErrorInvalidHandle);
}

}  // namespace
}  // namespace kestrin::platform
