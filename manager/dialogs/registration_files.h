#pragma once
// What a registration leaves on disk besides the settings record: the group's or hub's folder in
// the Base folder ("<Base>/%05d" and "<Base>/%05d/%05d" by group id and hub id) and its record in
// the registration history of the data folder. Both are best effort: a failure there does not
// undo the registration, since the engine creates missing folders itself and the histories only
// serve to name ids that are gone.

#include <cstdint>
#include <string>

#include "common/control_record.h"

namespace kestrin {

struct ManagerFolders;

std::u16string GroupFolderPath(const ManagerFolders& folders, uint16_t groupId);
std::u16string SwitchFolderPath(const ManagerFolders& folders, uint16_t groupId, uint16_t switchId);

// Appends the group's record to groups_list.reg and creates its folder.
void GroupRegistrationRecord(const ManagerFolders& folders, const GroupRecord& group);

// Appends the hub's record to switch_list.reg and creates its folder.
void SwitchRegistrationRecord(const ManagerFolders& folders, const GroupRecord& group,
                              const SwitchSlot& slot);

}  // namespace kestrin
