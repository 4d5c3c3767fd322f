// The tree's address segments: hubs grouped by the network part of their class, each segment
// holding its own hubs, and room for every hub that can be registered.

#include "manager/views/segment_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrin {
namespace {

struct Hub {
  uint8_t a, b, c, d;
  uint8_t addressClass;
  uint16_t switchId;
};

// A record with one group per list of hubs; group ids 11, 12, ...
ControlRecord RecordWith(const std::vector<std::vector<Hub>>& groups) {
  ControlRecord record{};
  record.groupCount = static_cast<uint8_t>(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    GroupRecord& group = record.groups[g];
    group.groupId = static_cast<uint16_t>(11 + g);
    group.switchCount = static_cast<uint8_t>(groups[g].size());
    for (size_t s = 0; s < groups[g].size(); ++s) {
      const Hub& hub = groups[g][s];
      SwitchSlot& slot = group.switches[s];
      const uint8_t address[4] = {hub.a, hub.b, hub.c, hub.d};
      std::memcpy(slot.address, address, 4);
      slot.addressClass = hub.addressClass;
      slot.switchId = hub.switchId;
    }
  }
  return record;
}

std::vector<uint16_t> SwitchIds(const SegmentEntry& segment) {
  std::vector<uint16_t> ids;
  for (const SegmentSwitch& hub : segment.switches) ids.push_back(hub.switchId);
  return ids;
}

TEST(SegmentTableTest, HubsFallIntoTheSegmentsOfTheirClass) {
  const ControlRecord record = RecordWith({
      {{192, 168, 1, 10, 3, 1}, {172, 16, 5, 1, 2, 2}, {224, 0, 0, 1, 4, 3}},
      {{192, 168, 1, 20, 3, 4}, {10, 1, 2, 3, 1, 5}, {10, 200, 0, 1, 1, 6}, {192, 168, 2, 1, 3, 7}},
  });
  const SegmentTable table = SegmentTableBuild(record);
  ASSERT_EQ(table.size(), 4u);

  // Class A first, then B, then C; each pass in the record's order.
  EXPECT_EQ(table[0].number, 1);
  EXPECT_EQ(table[0].addressClass, kAddressClassA);
  EXPECT_EQ(SegmentNodeText(table[0]), u"Segmen (10.0.0.0)");
  EXPECT_EQ(SwitchIds(table[0]), (std::vector<uint16_t>{5, 6}));

  EXPECT_EQ(table[1].number, 2);
  EXPECT_EQ(SegmentNodeText(table[1]), u"Segmen (172.16.0.0)");
  EXPECT_EQ(SwitchIds(table[1]), std::vector<uint16_t>{2});
  EXPECT_EQ(table[1].switches[0].groupId, 11);

  EXPECT_EQ(SegmentNodeText(table[2]), u"Segmen (192.168.1.0)");
  EXPECT_EQ(SwitchIds(table[2]), (std::vector<uint16_t>{1, 4}));
  EXPECT_EQ(table[2].switches[1].groupId, 12);
  EXPECT_EQ(SegmentNodeText(table[3]), u"Segmen (192.168.2.0)");

  // A segment shows the hubs it holds, also those of class A and B.
  EXPECT_TRUE(SegmentHoldsSwitch(table, 1, 5));
  EXPECT_TRUE(SegmentHoldsSwitch(table, 2, 2));
  EXPECT_FALSE(SegmentHoldsSwitch(table, 2, 1));
  // The class D hub is in no segment.
  for (int number = 1; number <= 4; ++number) EXPECT_FALSE(SegmentHoldsSwitch(table, number, 3));
  EXPECT_FALSE(SegmentHoldsSwitch(table, 5, 1));
  EXPECT_EQ(SegmentFind(table, 0), nullptr);
}

TEST(SegmentTableTest, EveryHubOfAFullRegistrationHasItsSegment) {
  // A hundred hubs on a hundred class C networks: more segments than the old table's 80.
  std::vector<std::vector<Hub>> groups(kMaxGroups);
  for (int g = 0; g < kMaxGroups; ++g) {
    for (int s = 0; s < kMaxSwitchesPerGroup; ++s) {
      const int n = g * kMaxSwitchesPerGroup + s;
      groups[g].push_back({198, 18, static_cast<uint8_t>(n), 1, 3, static_cast<uint16_t>(n + 1)});
    }
  }
  const SegmentTable table = SegmentTableBuild(RecordWith(groups));
  ASSERT_EQ(table.size(), 100u);
  for (int n = 0; n < 100; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(table[n].number, n + 1);
    EXPECT_TRUE(SegmentHoldsSwitch(table, n + 1, static_cast<uint16_t>(n + 1)));
  }
  EXPECT_EQ(SegmentNodeText(table[99]), u"Segmen (198.18.99.0)");
}

TEST(SegmentTableTest, NoGroupsNoSegments) {
  EXPECT_TRUE(SegmentTableBuild(RecordWith({})).empty());
}

}  // namespace
}  // namespace kestrin
