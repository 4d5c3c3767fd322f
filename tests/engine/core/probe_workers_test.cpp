#include "engine/core/probe_workers.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "engine/core/state.h"

namespace kestrin {
namespace {

class ProbeWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DeviceTableAllocate());
    SearchAbort = 0;
  }
  void TearDown() override {
    SearchAbort = 0;
    DeviceTableFree();
  }
  // A table of `count` devices; every device whose index is in `skipped` gets the excluded flag.
  static void MakeTable(int count, const std::vector<int>& skipped = {}) {
    DeviceCount = count;
    for (int i = 0; i < count; ++i) DeviceEntryCreate(i, 1000);
    for (int i : skipped) DeviceTable[static_cast<size_t>(i)].flags = kDeviceExcluded;
  }
  static bool NotExcluded(const DeviceEntry& d) { return (d.flags & kDeviceExcluded) == 0; }

  // Runs a phase over the table and returns, per worker, the table indexes it probed in order.
  static std::map<int, std::vector<int>> RunPhase(int* started = nullptr) {
    std::mutex lock;
    std::map<int, std::vector<int>> seen;
    const int count = ProbeWorkersNumber(NotExcluded);
    const int ran = ProbeWorkersRun(count, [&](int k) {
      ProbeWorkerDevices(k, [&](DeviceEntry& device) {
        std::lock_guard guard(lock);
        seen[k].push_back(static_cast<int>(&device - DeviceTable.data()));
      });
    });
    if (started) *started = ran;
    return seen;
  }
};

TEST_F(ProbeWorkersTest, SevenDevicesGetSevenWorkersOfOneDeviceEach) {
  MakeTable(7);
  int started = 0;
  const auto seen = RunPhase(&started);
  EXPECT_EQ(started, 7);
  ASSERT_EQ(seen.size(), 7u);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(seen.at(k), std::vector<int>{k});
}

TEST_F(ProbeWorkersTest, ManyDevicesShareFiftyWorkersByTheirNumberModuloFifty) {
  MakeTable(120);
  int started = 0;
  const auto seen = RunPhase(&started);
  EXPECT_EQ(started, 50);
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen.at(3), (std::vector<int>{3, 53, 103}));
  EXPECT_EQ(seen.at(19), (std::vector<int>{19, 69, 119}));
  EXPECT_EQ(seen.at(20), (std::vector<int>{20, 70}));
  EXPECT_EQ(seen.at(49), (std::vector<int>{49, 99}));
}

TEST_F(ProbeWorkersTest, OnlyEligibleDevicesAreNumberedAndTheRestAreMarkedNotEligible) {
  // Devices 0 and 2 are excluded: device 1 is number 0, device 3 number 1, and so on.
  MakeTable(54, {0, 2});
  DeviceTable[0].workerNumber = 4;  // a number left from an earlier phase
  const auto seen = RunPhase();
  EXPECT_EQ(DeviceTable[0].workerNumber, kNotEligible);
  EXPECT_EQ(DeviceTable[2].workerNumber, kNotEligible);
  EXPECT_EQ(DeviceTable[1].workerNumber, 0);
  EXPECT_EQ(DeviceTable[3].workerNumber, 1);
  EXPECT_EQ(DeviceTable[53].workerNumber, 51);
  // Numbers 0 and 50 (devices 1 and 52) go to worker 0; kNotEligible (65535 % 50 = 35) is
  // nobody's.
  EXPECT_EQ(seen.at(0), (std::vector<int>{1, 52}));
  EXPECT_EQ(seen.at(35), std::vector<int>{37});
  size_t probed = 0;
  for (const auto& [k, devices] : seen) probed += devices.size();
  EXPECT_EQ(probed, 52u);
}

TEST_F(ProbeWorkersTest, NoEligibleDeviceOrAnAbortedSearchStartsNoWorker) {
  MakeTable(3, {0, 1, 2});
  int started = -1;
  EXPECT_TRUE(RunPhase(&started).empty());
  EXPECT_EQ(started, 0);

  MakeTable(3);
  SearchAbort = 1;
  EXPECT_TRUE(RunPhase(&started).empty());
  EXPECT_EQ(started, 0);
}

TEST_F(ProbeWorkersTest, AWorkerStopsAtTheNextDeviceOnceTheSearchIsAborted) {
  MakeTable(120);
  ProbeWorkersNumber(NotExcluded);
  std::vector<int> probed;
  ProbeWorkerDevices(3, [&](DeviceEntry& device) {
    probed.push_back(static_cast<int>(&device - DeviceTable.data()));
    SearchAbort = 1;
  });
  EXPECT_EQ(probed, std::vector<int>{3});
}

}  // namespace
}  // namespace kestrin
