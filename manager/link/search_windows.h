#pragma once
// The device-search windows: up to ten may be open beside the main window, each known by a
// non-zero number in its slot. While any is open, the commands that change what such a window
// shows (a refresh, the search conditions, a search, the engine's start and stop, closing the
// manager) refuse to run: they warn and bring the open window to the front instead. GUI thread.

#include <cstdint>

#include "manager/manager.h"

namespace kestrin {

// The first open window: 1 with its number in *window, or 0 when every slot is free.
int FindOpenSearchWindow(const SearchWindowSlots& slots, uint32_t* window);

// Shows the warning that a device-search window is open, then brings that window to the front.
void WarnSearchWindowOpen(Manager& manager, uint32_t window);

// The guard of the commands above: true (after the warning) when a device-search window is open.
bool SearchWindowRefuses(Manager& manager);

}  // namespace kestrin
