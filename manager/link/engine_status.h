#pragma once
// Whether the engine runs: the presence test of its mutex (at start and every 5 seconds on the
// reader thread) and the handler of the engine's start, stop and standby events, which keeps
// EngineStatus and the engine commands of the menus in step. GUI thread unless said.

#include <string>

namespace kestrin {

struct Manager;

// Tests the engine's mutex: present sets Present and returns 1; absent clears the whole
// EngineStatus and returns 0. Any thread may call EngineMutexExists; only the GUI thread changes
// the state.
bool EngineMutexExists();
int TestEngineRunning(Manager& manager);

// The result of a presence test made on another thread: Present set, or EngineStatus cleared.
// When this changes whether the engine is present, the menus are recomputed.
void EnginePresenceApply(Manager& manager, bool present);

// The engine's events (kEngineEventStopped, kEngineEventStarted, kEngineEventStandby).
void EngineStatusHandler(Manager& manager, int event);

// Whether "white.list" in the installation folder names an existing file that is not empty, so
// that the registered white list can be applied.
bool WhiteListApplicable(const std::u16string& installFolder);

// Whether "EngSignal.ctl" in the installation folder can be opened: the engine has finished
// starting.
bool EngineSignalPresent(const std::u16string& installFolder);

// Why the engine, present but not known to be ready, counts as still starting: empty when
// "EngSignal.ctl" can now be opened (Ready is then set) or does not exist yet; otherwise the text
// that names the file, the error and the fix: the file exists, the engine has finished starting,
// and this user may not open it (not in the group, or the folder is not the group's).
std::u16string EngineReadyRecheck(Manager& manager);

// For a command that needs the engine ready while the manager has not heard that it is: checks
// the engine's sign again (EngineReadyRecheck). True, after a warning that names the file, the
// error and the fix, when the sign is there but closed to this user; otherwise false, with Ready
// set when the sign can now be opened.
bool EngineSignClosedTold(Manager& manager);

}  // namespace kestrin
