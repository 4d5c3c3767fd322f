#pragma once
// Which commands of the menus and the toolbar are enabled, as a pure function of what the main
// window knows: the engine's state, whether the registered white list can be applied, which list
// has the focus and whether it has a selected row, and whether a hub is selected. The main window
// applies the result whenever it recomputes its menus.

#include <cstdint>
#include <map>

#include "manager/window/pane_focus.h"

namespace kestrin {

struct MenuStateInput {
  uint32_t engineStatus = 0;         // EngineStatus bits (manager/engine_link_state.h)
  bool whiteListApplicable = false;  // "white.list" names an existing file that is not empty
  int focusedList = kFocusNone;      // ListFocus
  bool rowSelected = false;          // the focused list has a selected row
  bool hubSelected = false;          // the view state's selected hub is not -1
};

// Command id -> enabled, for every command the computation decides.
using MenuStates = std::map<uint32_t, bool>;

// The commands as the window is made: the item commands, the registrations and the search greyed
// until the first recomputation; the engine's commands and the white list's application by the
// engine's presence.
MenuStates MenuStateAtCreation(uint32_t engineStatus, bool whiteListApplicable);

// The recomputation.
MenuStates MenuStateCompute(const MenuStateInput& input);

}  // namespace kestrin
