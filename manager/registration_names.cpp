#include "manager/registration_names.h"

#include <cstring>

#include "common/sjis_text.h"
#include "manager/edit_text.h"
#include "manager/manager_texts.h"

namespace kestrin {

std::string RegistrationNameRead(std::u16string_view typed) {
  char buffer[kNameReadBytes] = {};
  const size_t length = GetTrimmedEditText(typed, buffer, sizeof buffer);
  return std::string(buffer, length);
}

NameFault RegistrationNameCheck(std::string_view name) {
  if (name.empty() || static_cast<unsigned char>(name[0]) <= 0x20) return NameFault::kEmpty;
  if (name.size() > kMaxNameBytes) return NameFault::kTooLong;
  return NameFault::kNone;
}

uint32_t RegistrationNameRefusal(std::string_view name, bool taken, const NameMessages& messages) {
  switch (RegistrationNameCheck(name)) {
    case NameFault::kEmpty:
      return messages.empty;
    case NameFault::kTooLong:
      return messages.tooLong;
    case NameFault::kNone:
      break;
  }
  return taken ? messages.taken : 0;
}

bool RegistrationNameEquals(std::string_view name, const char (&field)[40]) {
  // Both sides as 40-byte fields: a name of more than 39 bytes can never be stored, so it never
  // equals a stored one.
  if (name.size() >= sizeof field) return false;
  char typed[40] = {};
  std::memcpy(typed, name.data(), name.size());
  return SjisCompareNoCase(typed, field, sizeof field) == 0;
}

int GroupNameFind(const ControlRecord& record, std::string_view name, int except) {
  const int count = GroupsInUse(record);
  for (int g = 0; g < count; ++g) {
    if (g != except && RegistrationNameEquals(name, record.groups[g].name)) return g;
  }
  return -1;
}

uint32_t GroupNameRefusal(const ControlRecord& record, std::string_view name, int except) {
  return RegistrationNameRefusal(name, GroupNameFind(record, name, except) >= 0,
                                 {kMsgGroupNameEmpty, kMsgGroupNameTooLong, kMsgGroupNameTaken});
}

int SwitchNameFind(const GroupRecord& group, std::string_view name, int except) {
  const int count = SwitchesInUse(group);
  for (int s = 0; s < count; ++s) {
    if (s != except && RegistrationNameEquals(name, group.switches[s].name)) return s;
  }
  return -1;
}

}  // namespace kestrin
