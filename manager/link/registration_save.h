#pragma once
// How a change of the registrations reaches the engine: the settings record is sealed and written
// whole to KestrinBase.ctl, and only once that succeeded is the engine told with a request of the
// "S4" family, upon which it reads the file again. GUI thread.
//
// A record that could not be written is not left half-applied: the user is told, the record in
// memory goes back to what it was before the change (only the id counters keep their advance,
// since the registration histories may already name the ids they handed out), and no request
// goes out, so the engine and the file keep agreeing.

#include <cstdint>
#include <string_view>

#include "common/control_record.h"
#include "common/mailslot_message.h"

namespace kestrin {

struct Manager;

// The items of the stored-data change requests ("S4" and the item letter).
inline constexpr char kChangeGroupAdded = 'A';
inline constexpr char kChangeGroupDeleted = 'B';
inline constexpr char kChangeGroupRenamed = 'C';
inline constexpr char kChangeSwitchAdded = 'E';

// Seals and writes the record in memory. On failure shows the error, puts `before` back (but for
// the id counters) and returns false.
bool RegistrationSave(Manager& manager, const ControlRecord& before);

inline constexpr char kChangeSwitchRemoved = 'F';
inline constexpr char kChangeSwitchMoved = 'G';
inline constexpr char kChangeSwitchChanged = 'H';

// The request "S4<item>" with two ids at 48 and 50, a third at 52, a fourth at 54, and a group
// name (Shift_JIS, cut to its field) at 280.
MailslotMessage StoredChangeRequest(char item, uint16_t first, uint16_t second, uint16_t third = 0,
                                    std::string_view groupName = {}, uint16_t fourth = 0);

// Sends that request. A request the engine cannot take (it has just gone) is not reported: the
// engine reads the whole file when it starts. Returns EngineRequestSend's result.
int StoredChangeSend(char item, uint16_t first, uint16_t second, uint16_t third = 0,
                     std::string_view groupName = {}, uint16_t fourth = 0);

}  // namespace kestrin
