#include "manager/dialogs/group_dialogs.h"

#include "common/control_record.h"
#include "common/text_field.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/dialogs/registration_files.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/registration_names.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

int GroupIndexOf(const ControlRecord& record, uint16_t groupId) {
  const int count = GroupsInUse(record);
  for (int g = 0; g < count; ++g) {
    if (record.groups[g].groupId == groupId) return g;
  }
  return -1;
}

void Refuse(DialogRefusal& refusal, uint32_t message) {
  refusal = DialogRefusal{};
  refusal.text = LimitMessage(message, static_cast<int>(kMaxNameBytes));
  refusal.control = kGroupNameEdit;
  // The form carries the field's new text.
  refusal.restoreText = false;
}

}  // namespace

int NewGroupApply(Manager& manager, GroupForm& form, uint32_t now, DialogRefusal& refusal) {
  ControlRecord& record = manager.record;
  const std::string name = RegistrationNameRead(form.name);
  const int count = GroupsInUse(record);
  uint32_t message = GroupNameRefusal(record, name, -1);
  // The command refuses a new group when ten exist; should the record be full all the same, the
  // dialog says so rather than writing past the table.
  if (message == 0 && count >= kMaxGroups) message = kMsgGroupLimit;
  if (message != 0) {
    Refuse(refusal, message);
    form.name.clear();
    return 0;
  }
  GroupRecord& group = record.groups[count];
  group = GroupRecord{};
  group.groupId = record.nextGroupId;
  group.registeredAt = now;
  SetFieldText(group.name, name);
  record.groupCount = static_cast<uint8_t>(count + 1);
  ++record.nextGroupId;
  GroupRegistrationRecord(manager.folders, group);
  return kDialogOk;
}

bool RenameGroupOpen(const Manager& manager, uint16_t groupId, GroupForm& form) {
  const int index = GroupIndexOf(manager.record, groupId);
  if (index < 0) return false;
  form.name = platform::Cp932ToUtf16(FieldText(manager.record.groups[index].name));
  return true;
}

int RenameGroupApply(Manager& manager, uint16_t groupId, GroupForm& form, DialogRefusal& refusal) {
  ControlRecord& record = manager.record;
  const int index = GroupIndexOf(record, groupId);
  const std::string name = RegistrationNameRead(form.name);
  const uint32_t message =
      index < 0 ? uint32_t{kMsgGroupNameEmpty} : GroupNameRefusal(record, name, index);
  if (message != 0) {
    Refuse(refusal, message);
    form.name.clear();
    if (index >= 0) RenameGroupOpen(manager, groupId, form);
    return 0;
  }
  GroupRecord& group = record.groups[index];
  SetFieldText(group.name, name);
  return kDialogOk;
}

}  // namespace kestrin
