#include "manager/dialogs/move_switch.h"

namespace kestrin {
namespace {

// The group index and slot of the hub, or false.
bool FindSwitch(const ControlRecord& record, uint16_t switchId, int& group, int& slot) {
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    const int count = SwitchesInUse(record.groups[g]);
    for (int s = 0; s < count; ++s) {
      if (record.groups[g].switches[s].switchId == switchId) {
        group = g;
        slot = s;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool MoveSwitchOpen(const ControlRecord& record, uint16_t switchId, MoveSwitchForm& form) {
  int group = -1;
  int slot = -1;
  if (!FindSwitch(record, switchId, group, slot)) return false;
  form = MoveSwitchForm{};
  form.source = group;
  const int groups = GroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    if (g != group && SwitchesInUse(record.groups[g]) < kMaxSwitchesPerGroup) {
      form.destinations.push_back(g);
    }
  }
  form.destinationChoice = form.destinations.empty() ? -1 : 0;
  return true;
}

bool MoveSwitchApply(ControlRecord& record, uint16_t switchId, const MoveSwitchForm& form,
                     uint16_t& sourceGroupId, uint16_t& destinationGroupId) {
  int sourceIndex = -1;
  int slot = -1;
  if (!FindSwitch(record, switchId, sourceIndex, slot)) return false;
  if (form.destinationChoice < 0 ||
      form.destinationChoice >= static_cast<int>(form.destinations.size())) {
    return false;
  }
  const int destinationIndex = form.destinations[static_cast<size_t>(form.destinationChoice)];
  if (destinationIndex == sourceIndex || destinationIndex < 0 ||
      destinationIndex >= GroupsInUse(record)) {
    return false;
  }
  GroupRecord& source = record.groups[sourceIndex];
  GroupRecord& destination = record.groups[destinationIndex];
  const int destinationCount = SwitchesInUse(destination);
  if (destinationCount >= kMaxSwitchesPerGroup) return false;

  destination.switches[destinationCount] = source.switches[slot];
  destination.switchCount = static_cast<uint8_t>(destinationCount + 1);
  const int sourceCount = SwitchesInUse(source);
  for (int s = slot; s + 1 < sourceCount; ++s) source.switches[s] = source.switches[s + 1];
  source.switches[sourceCount - 1] = SwitchSlot{};
  source.switchCount = static_cast<uint8_t>(sourceCount - 1);
  sourceGroupId = source.groupId;
  destinationGroupId = destination.groupId;
  return true;
}

}  // namespace kestrin
