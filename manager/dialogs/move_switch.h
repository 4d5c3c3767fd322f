#pragma once
// The move-hub dialog's core: the hub's group is shown fixed (combo 1101), the destination is
// chosen among the other groups with room for one more hub (combo 1102). Moving copies the hub's
// slot whole to the end of the destination group (it keeps its id and registration time) and
// closes the gap in its old group. The caller writes the settings record and tells the engine.

#include <cstdint>
#include <vector>

#include "common/control_record.h"

namespace kestrin {

inline constexpr int kMoveSourceCombo = 1101;
inline constexpr int kMoveDestinationCombo = 1102;

struct MoveSwitchForm {
  int source = -1;                // index of the hub's group
  std::vector<int> destinations;  // combo 1102: group indexes, record order
  int destinationChoice = 0;      // the entry chosen; -1 none
};

// The form for the hub with this id; false when no group holds it.
bool MoveSwitchOpen(const ControlRecord& record, uint16_t switchId, MoveSwitchForm& form);

// Moves the hub to the chosen group. Returns false (nothing changed) when no destination is
// chosen or it has no room; otherwise the ids of the source and destination groups.
bool MoveSwitchApply(ControlRecord& record, uint16_t switchId, const MoveSwitchForm& form,
                     uint16_t& sourceGroupId, uint16_t& destinationGroupId);

}  // namespace kestrin
