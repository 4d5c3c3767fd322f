#pragma once
// The address segments of the tree pane's segment view: the registered hubs grouped by the
// network part of their address class (the first octet for class A, two for B, three for C).
// Hubs of class D or E belong to no segment. The list pane shows a segment's hubs from the
// segment's own list, so that a class A or B segment shows the hubs it holds.
//
// A segment is known by its number, its index + 1. The table has room for every hub that can be
// registered, so no hub is ever left out of the view.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/control_record.h"

namespace kestrin {

// Address classes of a hub (SwitchSlot::addressClass).
inline constexpr uint8_t kAddressClassA = 1;
inline constexpr uint8_t kAddressClassB = 2;
inline constexpr uint8_t kAddressClassC = 3;

// One hub of a segment.
struct SegmentSwitch {
  uint16_t groupId;
  uint16_t switchId;
};

struct SegmentEntry {
  uint8_t number = 0;                   // index + 1
  uint8_t addressClass = 0;             // 1 A, 2 B, 3 C
  std::array<uint8_t, 3> octets{};      // the network part; octets beyond the class are 0
  std::vector<SegmentSwitch> switches;  // in the order of the settings record
};

using SegmentTable = std::vector<SegmentEntry>;

// Builds the segments of the record's hubs: class A hubs first, then B, then C, each pass walking
// the groups and their hubs in stored order. A hub joins the first segment whose first octets (as
// many as its class has) equal its own, whatever that segment's class, else starts a new one.
SegmentTable SegmentTableBuild(const ControlRecord& record);

// The segment with this number, or null.
const SegmentEntry* SegmentFind(const SegmentTable& table, int number);

// Whether the segment with this number holds the hub.
bool SegmentHoldsSwitch(const SegmentTable& table, int number, uint16_t switchId);

// The segment node's text, "Segmen (a.b.c.0)".
std::u16string SegmentNodeText(const SegmentEntry& segment);

}  // namespace kestrin
