#include "manager/views/segment_table.h"

#include <algorithm>

#include "common/win_format.h"

namespace kestrin {

SegmentTable SegmentTableBuild(const ControlRecord& record) {
  SegmentTable table;
  const int groups = GroupsInUse(record);
  for (uint8_t pass = kAddressClassA; pass <= kAddressClassC; ++pass) {
    const size_t networkOctets = pass;
    for (int g = 0; g < groups; ++g) {
      const GroupRecord& group = record.groups[g];
      for (int s = 0; s < SwitchesInUse(group); ++s) {
        const SwitchSlot& slot = group.switches[s];
        if (slot.addressClass != pass) continue;
        auto segment = std::find_if(table.begin(), table.end(), [&](const SegmentEntry& entry) {
          return std::equal(entry.octets.begin(), entry.octets.begin() + networkOctets,
                            slot.address);
        });
        if (segment == table.end()) {
          SegmentEntry entry;
          entry.number = static_cast<uint8_t>(table.size() + 1);
          entry.addressClass = pass;
          std::copy(slot.address, slot.address + networkOctets, entry.octets.begin());
          table.push_back(std::move(entry));
          segment = table.end() - 1;
        }
        segment->switches.push_back({group.groupId, slot.switchId});
      }
    }
  }
  return table;
}

const SegmentEntry* SegmentFind(const SegmentTable& table, int number) {
  if (number < 1 || number > static_cast<int>(table.size())) return nullptr;
  return &table[number - 1];
}

bool SegmentHoldsSwitch(const SegmentTable& table, int number, uint16_t switchId) {
  const SegmentEntry* segment = SegmentFind(table, number);
  if (segment == nullptr) return false;
  return std::any_of(segment->switches.begin(), segment->switches.end(),
                     [switchId](const SegmentSwitch& hub) { return hub.switchId == switchId; });
}

std::u16string SegmentNodeText(const SegmentEntry& segment) {
  return FormatWindows(u"Segmen (%u.%u.%u.0)", segment.octets[0], segment.octets[1],
                       segment.octets[2]);
}

}  // namespace kestrin
