#pragma once
// The names of groups and hubs as the registration dialogs take them: typed text read as trimmed
// code page 932 (common to every name field of the manager, manager/edit_text.h), at most
// 38 bytes, and unique where the dialog needs it, compared without regard to the case of ASCII
// letters (double-byte letters keep their case).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/control_record.h"

namespace kestrin {

// A name field takes at most this many characters.
inline constexpr int kNameEditLimit = 80;

// The read buffer of a name field: more than a name may hold, so that a long name is refused
// rather than cut.
inline constexpr size_t kNameReadBytes = 78;

// The typed text as a name (trimmed, code page 932, at most kNameReadBytes - 1 bytes).
std::string RegistrationNameRead(std::u16string_view typed);

enum class NameFault { kNone, kEmpty, kTooLong };

// A name must begin with a byte above 0x20 and hold at most kMaxNameBytes bytes.
NameFault RegistrationNameCheck(std::string_view name);

// The messages of a name field, and the one that refuses `name` (0 when it may be taken): empty,
// too long, or `taken` by another entry.
struct NameMessages {
  uint32_t empty;
  uint32_t tooLong;
  uint32_t taken;
};
uint32_t RegistrationNameRefusal(std::string_view name, bool taken, const NameMessages& messages);

// Whether `name` equals the 40-byte name field, ASCII case aside.
bool RegistrationNameEquals(std::string_view name, const char (&field)[40]);

// The index of the first group other than `except` whose name equals `name`, or -1.
int GroupNameFind(const ControlRecord& record, std::string_view name, int except = -1);

// The message that refuses `name` for the group at index `except` (-1: a new group), or 0:
// kMsgGroupNameEmpty, kMsgGroupNameTooLong (its "%d" is kMaxNameBytes) or kMsgGroupNameTaken.
uint32_t GroupNameRefusal(const ControlRecord& record, std::string_view name, int except);

// The index of the first hub of the group other than `except` whose name equals `name`, or -1.
int SwitchNameFind(const GroupRecord& group, std::string_view name, int except = -1);

}  // namespace kestrin
