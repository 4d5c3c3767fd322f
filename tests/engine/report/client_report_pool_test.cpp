// The report workers: bounded, one report of a host at a time and in the order they came, every
// waiting report stored, reports of other hosts meanwhile, and no sender holding every place.
#include "engine/report/client_report_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
  // The pool's store: each report runs here until released.
  ClientReportPool::Store Runner() {
    return [this](std::span<const uint8_t> d, const StampRecordA&, const ClientOrigin&) {
      return Run(d);
    };
  }
  // Waits until the first report runs.
  bool WaitForARunning() {
    return WaitFor([](const std::vector<std::string>& running, const std::vector<std::string>&) {
      return !running.empty();
    });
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

// Strangers: their MAC texts name no stored device.
constexpr ClientOrigin kSender{0xC6120005, ClientTrust::kStranger};       // 198.18.0.5
constexpr ClientOrigin kOtherSender{0xC6120006, ClientTrust::kStranger};  // 198.18.0.6

// The MAC text of host number n.
std::string Mac(int n) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "00-00-00-00-%02X-%02X", (n >> 8) & 0xFF, n & 0xFF);
  return mac;
}

TEST(ClientReportPoolTest, OneReportOfAHostAtATimeInTheOrderTheyCame) {
  HeldStore store;
  {
    ClientReportPool pool(3, 8, store.Runner());
    ASSERT_EQ(pool.Workers(), 3u);
    const std::string a = "00-00-00-00-00-0A";
    const std::string b = "00-00-00-00-00-0B";
    ASSERT_TRUE(pool.Submit(Report(a, "a1"), {}, kSender));
    ASSERT_TRUE(store.WaitForARunning());
    ASSERT_TRUE(pool.Submit(Report(a, "a2"), {}, kOtherSender));
    ASSERT_TRUE(pool.Submit(Report(b, "b1"), {}, kSender));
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

// The reports one host sends while its last one is stored wait in one place, each to be stored in
// turn (each adds to the host's history); beyond the place's four, more are dropped. The others'
// reports keep their places and their workers.
TEST(ClientReportPoolTest, AHostsWaitingReportsShareOnePlaceAndAreAllStored) {
  HeldStore store;
  {
    ClientReportPool pool(2, 8, store.Runner());
    const std::string flood = "00-00-00-00-00-0F";
    const std::string other = "00-00-00-00-00-01";
    ASSERT_TRUE(pool.Submit(Report(flood, "f0"), {}, kSender));
    ASSERT_TRUE(store.WaitForARunning());
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(pool.Submit(Report(flood, "f" + std::to_string(i)), {}, kSender),
                i <= static_cast<int>(kClientReportsPerPlace))
          << i;
    }
    ASSERT_TRUE(pool.Submit(Report(other, "o1"), {}, kOtherSender));
    ASSERT_TRUE(
        store.WaitFor([](const Names& running, const Names&) { return running.size() == 2; }));
    EXPECT_EQ(store.Running(), (Names{"f0", "o1"}));
    for (const char* name : {"o1", "f0", "f1", "f2", "f3", "f4"}) store.Release(name);
    ASSERT_TRUE(store.WaitFor([](const Names&, const Names& done) { return done.size() == 6; }));
    EXPECT_EQ(store.Running(), (Names{"f0", "o1", "f1", "f2", "f3", "f4"}));
  }
}

// A sender that makes up a new host text for every datagram holds eight places at most, and one
// whose first bytes are no MAC text holds none: another sender's report still finds a place.
TEST(ClientReportPoolTest, OneSenderCannotTakeEveryPlace) {
  HeldStore store;
  {
    ClientReportPool pool(1, kClientReportQueue, store.Runner());
    ASSERT_TRUE(pool.Submit(Report(Mac(0), "busy"), {}, kSender));
    ASSERT_TRUE(store.WaitForARunning());
    size_t taken = 0;
    for (int n = 1; n <= 200; ++n) {
      if (pool.Submit(Report(Mac(n), "flood" + std::to_string(n)), {}, kSender)) ++taken;
      char bytes[18];
      std::snprintf(bytes, sizeof bytes, "%017d", n);  // no MAC text
      EXPECT_FALSE(pool.Submit(Report(bytes, "junk"), {}, kOtherSender));
      EXPECT_FALSE(pool.Submit(Report(Mac(n).substr(0, 16), ""), {}, kOtherSender));
    }
    EXPECT_EQ(taken, kClientReportPlacesPerSender);
    EXPECT_TRUE(pool.Submit(Report(Mac(999), "other"), {}, kOtherSender));
    store.Release("busy");
    for (size_t n = 1; n <= taken; ++n) store.Release("flood" + std::to_string(n));
    store.Release("other");
    ASSERT_TRUE(
        store.WaitFor([&](const Names&, const Names& done) { return done.size() == taken + 2; }));
    EXPECT_EQ(store.Running().back(), "other");
  }
}

// Forged senders claiming stored devices' MACs from 80 addresses fill every waiting place. Then 20
// known clients report from their homes and 20 strangers from addresses of their own: each takes
// the place of the newest claimed reports, while a further claimed report finds none. The worker
// takes the kinds in turn, so none of them waits behind the claimed reports that are left.
TEST(ClientReportPoolTest, EachKindOfSenderKeepsItsShareOfAFullQueue) {
  HeldStore store;
  {
    ClientReportPool pool(1, kClientReportQueue, store.Runner());
    ASSERT_TRUE(pool.Submit(Report(Mac(0), "busy"), {}, kSender));
    ASSERT_TRUE(store.WaitForARunning());
    Names claimed;
    for (uint32_t forged = 0; forged < 80; ++forged) {
      for (int n = 0; n < 8; ++n) {
        const std::string name = "claimed" + std::to_string(claimed.size());
        if (pool.Submit(Report(Mac(0x1000 + int(forged) * 8 + n), name), {},
                        ClientOrigin{0xC6130000 + forged, ClientTrust::kClaimed})) {
          claimed.push_back(name);
        }
      }
    }
    ASSERT_EQ(claimed.size(), kClientReportQueue);
    Names home, strangers;
    for (int k = 0; k < 20; ++k) {
      home.push_back("home" + std::to_string(k));
      EXPECT_TRUE(pool.Submit(Report(Mac(0x2000 + k), home.back()), {},
                              ClientOrigin{0xC6120100 + uint32_t(k), ClientTrust::kHome}))
          << k;
      strangers.push_back("stranger" + std::to_string(k));
      EXPECT_TRUE(pool.Submit(Report(Mac(0x3000 + k), strangers.back()), {},
                              ClientOrigin{0xC6120200 + uint32_t(k), ClientTrust::kStranger}))
          << k;
    }
    EXPECT_FALSE(pool.Submit(Report(Mac(0x4000), "late claimed"), {},
                             ClientOrigin{0xC6130100, ClientTrust::kClaimed}));
    // The newest claimed places went; the 24 oldest wait.
    claimed.resize(kClientReportQueue - 40);

    Names expected = {"busy"};
    for (size_t i = 0; i < claimed.size(); ++i) {
      expected.push_back(claimed[i]);
      if (i < home.size()) expected.push_back(home[i]);
      if (i < strangers.size()) expected.push_back(strangers[i]);
    }
    for (const std::string& name : expected) store.Release(name);
    ASSERT_TRUE(store.WaitFor(
        [&](const Names&, const Names& done) { return done.size() == expected.size(); }));
    EXPECT_EQ(store.Running(), expected);
  }
}

// A known client's report from its home drops the waiting reports that others sent in its name
// from elsewhere, and its reports from home share one place.
TEST(ClientReportPoolTest, AKnownClientsReportFromHomeDropsTheOnesFromElsewhere) {
  HeldStore store;
  {
    ClientReportPool pool(1, 8, store.Runner());
    ASSERT_TRUE(pool.Submit(Report(Mac(0), "busy"), {}, kSender));
    ASSERT_TRUE(store.WaitForARunning());
    const std::string known = Mac(0x2000);
    ASSERT_TRUE(
        pool.Submit(Report(known, "forged1"), {}, ClientOrigin{0xC6130001, ClientTrust::kClaimed}));
    ASSERT_TRUE(
        pool.Submit(Report(known, "forged2"), {}, ClientOrigin{0xC6130002, ClientTrust::kClaimed}));
    ASSERT_TRUE(pool.Submit(Report(Mac(0x2001), "other claimed"), {},
                            ClientOrigin{0xC6130001, ClientTrust::kClaimed}));
    ASSERT_TRUE(
        pool.Submit(Report(known, "home1"), {}, ClientOrigin{0xC6120100, ClientTrust::kHome}));
    ASSERT_TRUE(
        pool.Submit(Report(known, "home2"), {}, ClientOrigin{0xC6120100, ClientTrust::kHome}));
    const Names expected = {"busy", "other claimed", "home1", "home2"};
    for (const char* name : {"busy", "forged1", "forged2", "other claimed", "home1", "home2"}) {
      store.Release(name);
    }
    ASSERT_TRUE(store.WaitFor(
        [&](const Names&, const Names& done) { return done.size() == expected.size(); }));
    EXPECT_EQ(store.Running(), expected);
  }
}

TEST(ClientReportPoolTest, AFullQueueDropsTheNewestReport) {
  HeldStore store;
  int stored = 0;
  std::mutex storedMutex;
  {
    ClientReportPool pool(1, 2, store.Runner(), [&](std::string_view, int) {
      std::lock_guard lock(storedMutex);
      ++stored;
    });
    ASSERT_TRUE(pool.Submit(Report("00-00-00-00-00-0C", "r1"), {}, kSender));
    ASSERT_TRUE(
        store.WaitFor([](const Names& running, const Names&) { return running.size() == 1; }));
    EXPECT_TRUE(pool.Submit(Report("00-00-00-00-00-0D", "r2"), {}, kSender));
    EXPECT_TRUE(pool.Submit(Report("00-00-00-00-00-0E", "r3"), {}, kSender));
    EXPECT_FALSE(pool.Submit(Report("00-00-00-00-00-0F", "r4"), {}, kSender));
    // A host that already waits joins its own place, full queue or not.
    EXPECT_TRUE(pool.Submit(Report("00-00-00-00-00-0E", "r5"), {}, kSender));
    for (const char* name : {"r1", "r2", "r3", "r5"}) store.Release(name);
    // The pool ends here: r1 is finished, whatever still waits may be dropped, nothing hangs.
  }
  EXPECT_GE(stored, 1);
  EXPECT_LE(stored, 4);
  const Names running = store.Running();
  EXPECT_EQ(running.front(), "r1");
  EXPECT_EQ(std::count(running.begin(), running.end(), "r4"), 0);
  const auto r3 = std::find(running.begin(), running.end(), "r3");
  const auto r5 = std::find(running.begin(), running.end(), "r5");
  if (r5 != running.end()) {
    EXPECT_LT(r3, r5);
  }
}

}  // namespace
}  // namespace kestrin
