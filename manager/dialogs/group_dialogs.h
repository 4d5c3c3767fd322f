#pragma once
// The new-group and rename-group dialogs' core: one name field (control 1103). A name is refused
// when empty, longer than 38 bytes or already another group's (ASCII case aside); the dialog then
// stays open with the refusal's message and the field emptied (new group) or back at the group's
// name (rename). The callers write the settings record and tell the engine
// (manager/commands/registration_commands.h, manager/panes/tree_pane.h).

#include <cstdint>
#include <string>

#include "manager/dialogs/dialog_form.h"

namespace kestrin {

struct Manager;

inline constexpr int kGroupNameEdit = 1103;

struct GroupForm {
  std::u16string name;  // edit 1103
};

// Registers a group named as the form says, in the slot after the last group in use, with the
// record's next group id and `now` (seconds since 2000) as its registration time; appends it to
// groups_list.reg and creates its folder. Returns kDialogOk, or 0 with `refusal` filled (the
// record unchanged).
int NewGroupApply(Manager& manager, GroupForm& form, uint32_t now, DialogRefusal& refusal);

// The rename dialog's form for the group with this id; false when there is none.
bool RenameGroupOpen(const Manager& manager, uint16_t groupId, GroupForm& form);

// Gives the group its new name; nothing else of the record changes. Returns kDialogOk, or 0 with
// `refusal` filled (the record unchanged; a vanished group is refused as an empty name).
int RenameGroupApply(Manager& manager, uint16_t groupId, GroupForm& form, DialogRefusal& refusal);

}  // namespace kestrin
