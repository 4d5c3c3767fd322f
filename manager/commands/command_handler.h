#pragma once
// MainCommandHandler: carries out a command of the main menu, the toolbar or the accelerators
// (manager/command_ids.h) by its id, with the guards, messages and requests each one has. The
// main window hands it every command of its menus, toolbar and keys, and shows what the handler
// decided: every effect of a command, menu texts and marks included, is the handler's. GUI thread.

#include <cstdint>

namespace kestrin {

struct Manager;

// `param` is the command's parameter: kSearchAlreadyRunning with IDM_START_SEARCH watches the
// manual search that runs. Returns 1 when the command was handled, 0 when it is not one of this
// handler's.
int MainCommandHandler(Manager& manager, uint32_t commandId, int64_t param);

}  // namespace kestrin
