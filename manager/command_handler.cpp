#include "manager/command_handler.h"

#include "manager/command_ids.h"
#include "manager/engine_commands.h"

namespace kestrin {

int MainCommandHandler(Manager& manager, uint32_t commandId, int64_t param) {
  switch (commandId) {
    case IDM_START_SEARCH:
      ManualSearchCommand(manager, param == kSearchAlreadyRunning);
      return 1;
    case IDM_SEARCH_RESULT:
      SearchResultCommand(manager);
      return 1;
    case IDM_START_ENGINE:
      EngineStartCommand(manager);
      return 1;
    case IDM_STOP_ENGINE:
      EngineStopCommand(manager);
      return 1;
    default:
      return 0;
  }
}

}  // namespace kestrin
