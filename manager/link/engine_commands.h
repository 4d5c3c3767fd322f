#pragma once
// The commands that wait for the engine in the progress dialog: the manual search (F4), the
// result of a finished one, and starting and stopping the engine. The command handler calls them
// for IDM_START_SEARCH, IDM_SEARCH_RESULT, IDM_START_ENGINE and IDM_STOP_ENGINE. GUI thread.

#include <sys/types.h>

namespace kestrin {

struct Manager;

// The manual search. Its guards, in order, each refusing with its message: no hub registered,
// a search already runs, a device-search window is open, the engine is not running, has not
// finished starting, or is paused. `alreadyRunning` (the engine said that a manual search runs)
// skips the guards and only watches that search. Returns the progress dialog's result, or 0 when
// a guard refused or the watched search has already ended.
int ManualSearchCommand(Manager& manager, bool alreadyRunning);

// Shows the counters of the search that just ended and reloads the tables and the list pane.
void SearchResultCommand(Manager& manager);

// Starts or stops the engine in the progress dialog (a stop while a search runs asks first).
// Return the dialog's result, or 0 when refused. A start that would run the engine as an ordinary
// user (the manager is not root and starts the program itself: $KESTRIN_HOLDVANE set, or no
// systemd unit) asks first, since such an engine cannot ping or empty the ARP cache and its
// searches lose those phases.
int EngineStartCommand(Manager& manager);

// The manager's effective user id (geteuid); tests replace it.
extern uid_t (*ManagerEffectiveUid)();
int EngineStopCommand(Manager& manager);

}  // namespace kestrin
