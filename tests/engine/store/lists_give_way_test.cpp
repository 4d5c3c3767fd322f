// The stored devices that full lists give up: which may go, and which go for the room the two
// lists lack.

#include "engine/store/lists_give_way.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/store/store_fixture.h"

namespace kestrin {
namespace {

using GiveWayTest = testing::StoreTest;

std::vector<uint8_t> LastBytes(const std::vector<StoredDeviceKey>& devices) {
  std::vector<uint8_t> last;
  for (const StoredDeviceKey& device : devices) last.push_back(device.mac[5]);
  return last;
}

GiveWayCandidate Candidate(uint8_t macLast, size_t listRecords, size_t alertBytes) {
  GiveWayCandidate candidate;
  candidate.device.mac[0] = 0x02;
  candidate.device.mac[5] = macLast;
  candidate.listRecords = listRecords;
  candidate.alertBytes = alertBytes;
  return candidate;
}

// A candidate goes only for room that a list still lacks, in the order given.
TEST_F(GiveWayTest, CandidatesGoInTheirOrderForTheRoomAListLacks) {
  // 1: both lists; 2: the device list alone; 3: the alert list alone; 4: both lists.
  const std::vector<GiveWayCandidate> candidates = {Candidate(1, 1, 300), Candidate(2, 2, 0),
                                                    Candidate(3, 0, 500), Candidate(4, 1, 300)};
  const struct {
    const char* name;
    size_t records, bytes;
    std::vector<uint8_t> chosen;
  } cases[] = {
      {"no room lacking", 0, 0, {}},
      {"one record", 1, 0, {1}},
      {"three records: the alert list's own stays", 3, 0, {1, 2}},
      {"bytes alone: the device list's own stays", 0, 700, {1, 3}},
      {"both", 2, 400, {1, 2, 3}},
      {"more than there is", 10, 10000, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LastBytes(GiveWayChoose(candidates, c.records, c.bytes)), c.chosen);
  }
}

// A device may go only when every record of its MAC in both lists is of a device seen once and
// silent since, and no entry of this search's table holds its MAC (a second record of a MAC this
// search saw is seen too). The oldest goes first, by the earliest of its records.
TEST_F(GiveWayTest, OnlyDevicesSilentInBothListsAndNotSeenMayGo) {
  std::vector<DeviceListRecord> listed;
  for (uint8_t last = 1; last <= 8; ++last) {
    DeviceListRecord record = FloodRecord(last);
    record.mac[1] = 0;
    record.mac[5] = last;
    listed.push_back(record);
  }
  listed[1].seenCount = 2;            // 2: seen since
  listed[2].flags = kDeviceExcluded;  // 3: a hub's own MAC
  DeviceListRecord twin = listed[3];  // 4: a second record, seen since
  twin.seenCount = 2;
  listed.push_back(twin);
  DeviceListRecord older = listed[4];  // 5: a second record, older than all
  older.firstSeen = older.lastAlive = 1;
  listed.push_back(older);
  AddDevice(6, 0, /*alive=*/false);  // 6: seen by this search
  DeviceEntry& uncounted = AddDevice(7, 0, /*alive=*/false);
  uncounted.flags = kDeviceExcluded;  // 7: seen, though not counted
  std::vector<AlertRecord> alerts(3);
  alerts[0].head = listed[0];       // 1: its alert record may go
  alerts[1].head = listed[7];       // 8: its alert record may not
  alerts[2].head = FloodRecord(9);  // 9: in the alert list alone
  alerts[2].head.mac[1] = 0;
  alerts[2].head.mac[5] = 9;
  const std::vector<bool> alertGivable = {true, false, true};

  const std::vector<GiveWayCandidate> candidates = GiveWayCandidates(listed, alerts, alertGivable);
  std::vector<uint8_t> macs;
  for (const GiveWayCandidate& candidate : candidates) macs.push_back(candidate.device.mac[5]);
  EXPECT_EQ(macs, (std::vector<uint8_t>{5, 1, 9}));
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].listRecords, 2u);
  EXPECT_EQ(candidates[0].alertBytes, 0u);
  EXPECT_EQ(candidates[1].listRecords, 1u);
  EXPECT_GT(candidates[1].alertBytes, 296u);
  EXPECT_EQ(candidates[2].listRecords, 0u);
}

}  // namespace
}  // namespace kestrin
