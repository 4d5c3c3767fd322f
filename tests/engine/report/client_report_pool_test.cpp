// The report workers: bounded, one report of a host at a time and in the order they came, and
// reports of other hosts meanwhile.
#include "engine/report/client_report_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrin {
namespace {

// A store that records which reports run and holds each until the test lets it go.
class HeldStore {
 public:
  int Run(std::span<const uint8_t> datagram) {
    const std::string name(datagram.begin() + 17, datagram.end());
    std::unique_lock lock(mutex_);
    running_.push_back(name);
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_.contains(name); });
    done_.push_back(name);
    changed_.notify_all();
    return 0;
  }
  void Release(const std::string& name) {
    std::lock_guard lock(mutex_);
    released_.insert(name);
    changed_.notify_all();
  }
  // Waits (at most 10 s) until `check` holds for the names that started and ended.
  template <typename Check>
  bool WaitFor(Check check) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return check(running_, done_); });
  }
  std::vector<std::string> Running() {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> released_;
  std::vector<std::string> running_;
  std::vector<std::string> done_;
};

// A datagram of host `mac` (17 bytes) carrying `name` after it.
std::vector<uint8_t> Report(const std::string& mac, const std::string& name) {
  const std::string bytes = mac + name;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

using Names = std::vector<std::string>;

TEST(ClientReportPoolTest, OneReportOfAHostAtATimeInTheOrderTheyCame) {
  HeldStore store;
  {
    ClientReportPool pool(
        3, 8, [&](std::span<const uint8_t> d, const StampRecordA&) { return store.Run(d); });
    ASSERT_EQ(pool.Workers(), 3u);
    const std::string a = "00-00-00-00-00-0A";
    const std::string b = "00-00-00-00-00-0B";
    ASSERT_TRUE(pool.Submit(Report(a, "a1"), {}));
    ASSERT_TRUE(store.WaitFor([](const Names& running, const Names&) { return !running.empty(); }));
    ASSERT_TRUE(pool.Submit(Report(a, "a2"), {}));
    ASSERT_TRUE(pool.Submit(Report(b, "b1"), {}));
    // a1 and b1 run side by side; a2 waits for a1 although a worker is free.
    ASSERT_TRUE(
        store.WaitFor([](const Names& running, const Names&) { return running.size() == 2; }));
    EXPECT_EQ(store.Running(), (Names{"a1", "b1"}));
    store.Release("b1");
    ASSERT_TRUE(store.WaitFor([](const Names&, const Names& done) { return done.size() == 1; }));
    EXPECT_EQ(store.Running().size(), 2u);
    store.Release("a2");  // released early: it still goes after a1
    store.Release("a1");
    ASSERT_TRUE(store.WaitFor([](const Names&, const Names& done) { return done.size() == 3; }));
    EXPECT_EQ(store.Running(), (Names{"a1", "b1", "a2"}));
  }
}

// However many reports one host sends while its last one is stored, one of them waits: the
// newest, in the place of the first. The others' reports keep their places and their workers.
TEST(ClientReportPoolTest, TheNewestReportOfAHostTakesThePlaceOfItsWaitingOne) {
  HeldStore store;
  {
    ClientReportPool pool(
        2, 8, [&](std::span<const uint8_t> d, const StampRecordA&) { return store.Run(d); });
    const std::string flood = "00-00-00-00-00-0F";
    const std::string other = "00-00-00-00-00-01";
    ASSERT_TRUE(pool.Submit(Report(flood, "f0"), {}));
    ASSERT_TRUE(store.WaitFor([](const Names& running, const Names&) { return !running.empty(); }));
    for (int i = 1; i <= 100; ++i) {
      ASSERT_TRUE(pool.Submit(Report(flood, "f" + std::to_string(i)), {}));
    }
    ASSERT_TRUE(pool.Submit(Report(other, "o1"), {}));
    ASSERT_TRUE(
        store.WaitFor([](const Names& running, const Names&) { return running.size() == 2; }));
    EXPECT_EQ(store.Running(), (Names{"f0", "o1"}));
    store.Release("o1");
    store.Release("f0");
    store.Release("f100");
    ASSERT_TRUE(store.WaitFor([](const Names&, const Names& done) { return done.size() == 3; }));
    EXPECT_EQ(store.Running(), (Names{"f0", "o1", "f100"}));
  }
}

TEST(ClientReportPoolTest, AFullQueueDropsTheNewestReport) {
  HeldStore store;
  int stored = 0;
  std::mutex storedMutex;
  {
    ClientReportPool pool(
        1, 2, [&](std::span<const uint8_t> d, const StampRecordA&) { return store.Run(d); },
        [&](std::string_view, int) {
          std::lock_guard lock(storedMutex);
          ++stored;
        });
    ASSERT_TRUE(pool.Submit(Report("00-00-00-00-00-0C", "r1"), {}));
    ASSERT_TRUE(
        store.WaitFor([](const Names& running, const Names&) { return running.size() == 1; }));
    EXPECT_TRUE(pool.Submit(Report("00-00-00-00-00-0D", "r2"), {}));
    EXPECT_TRUE(pool.Submit(Report("00-00-00-00-00-0E", "r3"), {}));
    EXPECT_FALSE(pool.Submit(Report("00-00-00-00-00-0F", "r4"), {}));
    // A host that already waits takes its own place, full or not.
    EXPECT_TRUE(pool.Submit(Report("00-00-00-00-00-0E", "r5"), {}));
    store.Release("r1");
    store.Release("r2");
    store.Release("r5");
    // The pool ends here: r1 is finished, whatever still waits may be dropped, nothing hangs.
  }
  EXPECT_GE(stored, 1);
  EXPECT_LE(stored, 3);
  const Names running = store.Running();
  EXPECT_EQ(running.front(), "r1");
  EXPECT_EQ(std::count(running.begin(), running.end(), "r3"), 0);
  EXPECT_EQ(std::count(running.begin(), running.end(), "r4"), 0);
}

}  // namespace
}  // namespace kestrin
