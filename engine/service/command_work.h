#pragma once
// The work that requests hand on to other parts of the engine: the stored-data maintenance after
// a registration change, the white-list application and the poll of hubs. The command loop reaches
// each through this one table; a part that is built puts its function here, and tests put their
// own. An entry whose part is not built yet does nothing.

#include <cstdint>

#include "common/mailslot_message.h"

namespace kestrin {

// Modes of StoredDataMaintain.
inline constexpr int kMaintainSettings = 0;      // "S41": the search conditions changed
inline constexpr int kMaintainRegistration = 1;  // "S4A".."S4I": groups or hubs changed

struct CommandWork {
  // StoredDataMaintain (mode, request): takes DataLock itself where it needs it.
  void (*storedDataMaintain)(int mode, const MailslotMessage& request);
  // WhiteListApply (): holds DataLock throughout.
  void (*whiteListApply)();
  // SwitchPollScan (scan time in seconds since 2000, no-link flag) -> 0, or 1 when the SNMP
  // session cannot be opened. Called with DataLock held. The default runs the search's hub poll
  // (SearchPhaseTable.switchPollScan, engine/search/search_phases.h): the poll plugs in there.
  int (*switchPollScan)(uint32_t scanTime, uint32_t noLink);
};

extern CommandWork EngineCommandWork;

// The table as the engine starts with it.
CommandWork CommandWorkDefaults();

}  // namespace kestrin
