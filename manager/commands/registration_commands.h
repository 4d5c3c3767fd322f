#pragma once
// The main menu's registrations: a new search group and a new switching hub. Each refuses with
// its message when the registrations are full (or the engine does not run, for a hub), runs its
// dialog, writes the settings record and only then tells the tree and the engine. GUI thread.

namespace kestrin {

struct Manager;

// Ten groups registered: message 2060. Otherwise the new-group dialog; after OK the record is
// written, the tree rebuilt and "S4A" sent with the new group's id. Returns the dialog's result,
// or 0 when refused.
int NewGroupCommand(Manager& manager);

// The engine not running: 2003; a hundred hubs registered: 2061; no group: 2064. Otherwise the
// new-hub dialog with a free choice of group; after OK the record is written, the switch table
// and the tree rebuilt and "S4E" sent with the group's and the new hub's ids. Returns the
// dialog's result, or 0 when refused.
int NewSwitchCommand(Manager& manager);

}  // namespace kestrin
