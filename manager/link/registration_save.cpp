#include "manager/link/registration_save.h"

#include <algorithm>
#include <cstring>

#include "common/control_file.h"
#include "common/control_seal.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "manager/link/engine_request.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/write_refusal.h"

namespace kestrin {

bool RegistrationSave(Manager& manager, const ControlRecord& before) {
  ControlRecord& record = manager.record;
  SealControlRecord(record);
  uint32_t error = 0;
  const std::u16string path =
      SettingsFilePath(PathArg(manager.folders.settings.install), kControlFileName);
  const int result = ControlFileWrite(PathArg(path), record, &error);
  if (result == 0) return true;
  const uint16_t nextGroupId = record.nextGroupId;
  const uint16_t nextSwitchId = record.nextSwitchId;
  record = before;
  record.nextGroupId = nextGroupId;
  record.nextSwitchId = nextSwitchId;
  char16_t text[kResStringMaxChars];
  FormatResString(text, kResStringMaxChars, kMsgSettingsWriteFailed, result, error);
  std::u16string said = text;
  if (const std::u16string why = WriteRefusalText(path); !why.empty()) said += u"\r\n" + why;
  manager.ui.MessageBox(MessageKind::kError, said);
  return false;
}

MailslotMessage StoredChangeRequest(char item, uint16_t first, uint16_t second, uint16_t third,
                                    std::string_view groupName, uint16_t fourth) {
  const char code[] = {'S', '4', item};
  MailslotMessage message = EngineRequest(std::string_view(code, sizeof code));
  StoredChangeBody& body = message.body.storedChange;
  body.groupId = first;
  body.switchNumber = second;
  body.newGroupId = third;
  body.newSwitchNumber = fourth;
  const size_t length = SjisTruncate(groupName, sizeof body.newGroupName - 1);
  if (length > 0) std::memcpy(body.newGroupName, groupName.data(), length);
  return message;
}

int StoredChangeSend(char item, uint16_t first, uint16_t second, uint16_t third,
                     std::string_view groupName, uint16_t fourth) {
  uint32_t error = 0;
  return MailslotWrite(StoredChangeRequest(item, first, second, third, groupName, fourth), &error);
}

}  // namespace kestrin
