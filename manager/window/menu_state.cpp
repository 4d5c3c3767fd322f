#include "manager/window/menu_state.h"

#include "manager/command_ids.h"
#include "manager/engine_link_state.h"

namespace kestrin {

MenuStates MenuStateAtCreation(uint32_t engineStatus, bool whiteListApplicable) {
  const bool present = (engineStatus & kEnginePresent) != 0;
  MenuStates states;
  for (uint32_t command :
       {IDM_DEVICE_ADMINS, IDM_WHITE_LIST, IDM_KEYWORD_SEARCH, IDM_ITEM_DETAILS, IDM_EDIT_DEVICE,
        IDM_REGISTER_NORMAL, IDM_SELECT_ALL, IDM_ALERT_SETTINGS}) {
    states[command] = false;
  }
  states[IDM_APPLY_WHITE_LIST] = present && whiteListApplicable;
  states[IDM_START_SEARCH] = present;
  states[IDM_STOP_ENGINE] = present;
  states[IDM_START_ENGINE] = !present;
  return states;
}

MenuStates MenuStateCompute(const MenuStateInput& input) {
  const bool present = (input.engineStatus & kEnginePresent) != 0;
  const bool searching = (input.engineStatus & kEngineSearching) != 0;
  MenuStates states;
  for (uint32_t command : {IDM_KEYWORD_SEARCH, IDM_ITEM_DETAILS, IDM_EDIT_DEVICE,
                           IDM_REGISTER_NORMAL, IDM_SELECT_ALL}) {
    states[command] = false;
  }
  states[IDM_START_SEARCH] = present;
  states[IDM_STOP_ENGINE] = present;
  states[IDM_START_ENGINE] = !present;
  states[IDM_WHITE_LIST] = true;
  // Greyed as well when the engine has gone or the file was emptied, not only left as it was.
  states[IDM_APPLY_WHITE_LIST] = present && input.whiteListApplicable;
  states[IDM_ALERT_SETTINGS] = true;

  if (input.rowSelected) {
    if (input.focusedList == kFocusSwitchList || input.focusedList == kFocusLinkedDevices) {
      states[IDM_EDIT_DEVICE] = true;
      states[IDM_ITEM_DETAILS] = true;
    } else if (input.focusedList == kFocusAlertList) {
      states[IDM_REGISTER_NORMAL] = true;
      states[IDM_SELECT_ALL] = true;
    }
  }

  if (searching) {
    for (uint32_t command :
         {IDM_START_SEARCH, IDM_APPLY_WHITE_LIST, IDM_EDIT_DEVICE, IDM_REGISTER_NORMAL,
          IDM_SELECT_ALL, IDM_SEARCH_CONDITIONS, IDM_DEVICE_ADMINS}) {
      states[command] = false;
    }
  } else {
    states[IDM_SEARCH_CONDITIONS] = true;
    states[IDM_DEVICE_ADMINS] = input.hubSelected;
  }
  return states;
}

}  // namespace kestrin
