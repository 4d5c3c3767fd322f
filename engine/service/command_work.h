#pragma once
// The work that requests hand on to other parts of the engine: the stored-data maintenance after
// a registration change, the white-list application and the poll of hubs. The command loop reaches
// each through this one table; a part that is built puts its function here, and tests put their
// own. An entry whose part is not built yet does nothing.

#include <cstdint>

#include "common/mailslot_message.h"
#include "engine/store/stored_data_maintain.h"

namespace kestrin {

struct CommandWork {
  // StoredDataMaintain (mode kMaintainSettings or kMaintainRegistration, request): takes DataLock
  // itself.
  void (*storedDataMaintain)(int mode, const MailslotMessage& request);
  // WhiteListApply (errOut): holds DataLock throughout; 0, or the code of a white list that cannot
  // be read.
  int (*whiteListApply)(uint32_t* errOut);
  // SwitchPollScan (scan time in seconds since 2000, no-link flag) -> 0, or 1 when the SNMP
  // session cannot be opened. Called with DataLock held. The default runs the search's hub poll
  // (SearchPhaseTable.switchPollScan, engine/search/search_phases.h): the poll plugs in there.
  int (*switchPollScan)(uint32_t scanTime, uint32_t noLink);
};

extern CommandWork EngineCommandWork;

// The table as the engine starts with it.
CommandWork CommandWorkDefaults();

}  // namespace kestrin
