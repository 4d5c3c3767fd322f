#pragma once
// What the engine does to its stored data after the manager changed the settings or the
// registrations and saved KestrinBase.ctl (the "S4" requests): it moves or deletes the stored
// files of a moved or removed hub or group and prunes the device lists, re-reads the settings
// record with the timer rule below, and rebuilds the switch table.

#include <cstdint>

#include "common/control_record.h"
#include "common/mailslot_message.h"

namespace kestrin {

// Modes of StoredDataMaintain.
inline constexpr int kMaintainSettings = 0;      // "S41": the search conditions changed
inline constexpr int kMaintainRegistration = 1;  // "S4A".."S4I": groups or hubs changed

// The item letters of a registration change that carry stored data.
inline constexpr char kChangeGroupRemoved = 'B';
inline constexpr char kChangeHubRemoved = 'F';
inline constexpr char kChangeHubMoved = 'G';

// The next timer search after the settings record was read again. Unchanged timer settings (on or
// off, basis and interval) keep the time the engine holds, which the timer worker has moved on,
// over the file's. Changed settings with the timer on take the file's time; with the minutes basis
// a time still ahead is first brought 90 minutes forward; a time that is then past is moved on to
// the next slot of the grid after `now`.
uint32_t TimerAfterReread(const ControlRecord& held, const ControlRecord& read, uint32_t now);

// The request's work, at the time `now` (seconds since 2000). Everything runs under DataLock, so
// a running search is waited for and never sees the settings or the switch table change; the new
// record is put in place under SettingsLock as well, the new table under SwitchTableLock.
//   Mode 1, item "G": the hub's data folder (group at 48, switch number at 50) moves to the new
//     group's folder (new group at 52, number at 54), and its devices of the old group take the
//     new group in both lists. A move onto its own folder changes nothing.
//   Mode 1, item "F": the hub's data folder, its files and its devices go, and every other device
//     loses the hub from its list of hubs.
//   Mode 1, item "B": the group's folder, the files of all its hubs and its devices go, and every
//     other device loses the group's hubs from its list.
//   Then the settings record is read again (a record that cannot be read leaves the one held), the
//   timer rule applied, and in mode 1 the switch table rebuilt.
void StoredDataMaintainAt(int mode, const MailslotMessage& request, uint32_t now);

// StoredDataMaintainAt the current local time.
void StoredDataMaintain(int mode, const MailslotMessage& request);

}  // namespace kestrin
