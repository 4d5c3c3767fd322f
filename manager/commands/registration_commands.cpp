#include "manager/commands/registration_commands.h"

#include "common/res_string.h"
#include "manager/link/registration_save.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/panes/tree_pane.h"
#include "manager/tables/view_tables.h"

namespace kestrin {
namespace {

int Refuse(Manager& manager, uint32_t messageId) {
  manager.ui.MessageBox(MessageKind::kWarning, ResStringText(messageId));
  return 0;
}

}  // namespace

int NewGroupCommand(Manager& manager) {
  if (GroupsInUse(manager.record) >= kMaxGroups) return Refuse(manager, kMsgGroupLimit);
  DialogParams params;
  const ControlRecord before = manager.record;
  const int result = manager.ui.RunDialog(manager, DialogId::kNewGroup, params);
  if (result != kDialogOk) return result;
  if (!RegistrationSave(manager, before)) return result;
  manager.ui.Post([&manager] { TreeChanged(manager); });
  // The dialog puts the new group in the last slot in use.
  const int count = GroupsInUse(manager.record);
  const uint16_t groupId = count > 0 ? manager.record.groups[count - 1].groupId : 0;
  StoredChangeSend(kChangeGroupAdded, groupId, 0);
  return result;
}

int NewSwitchCommand(Manager& manager) {
  if ((manager.link.engineStatus & kEnginePresent) == 0) {
    return Refuse(manager, kMsgEngineNotStarted);
  }
  if (static_cast<int>(manager.tables.switches.rows.size()) >= kMaxSwitches)
    return Refuse(manager, kMsgSwitchLimit);
  if (GroupsInUse(manager.record) == 0) return Refuse(manager, kMsgNoGroup);
  DialogParams params{0, 0};
  const ControlRecord before = manager.record;
  const int result = manager.ui.RunDialog(manager, DialogId::kNewSwitch, params);
  if (result != kDialogOk) return result;
  if (!RegistrationSave(manager, before)) return result;
  BuildSwitchStatusTable(manager);
  manager.ui.Post([&manager] { TreeChanged(manager); });
  StoredChangeSend(kChangeSwitchAdded, static_cast<uint16_t>(params.first),
                   static_cast<uint16_t>(params.second));
  return result;
}

}  // namespace kestrin
