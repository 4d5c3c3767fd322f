#include "engine/service/command_work.h"

#include "engine/search/search_phases.h"
#include "engine/store/white_list_apply.h"

namespace kestrin {
namespace {

// The hub poll is the search's phase; the "A1" request runs the same function.
int SwitchPollScanOfSearch(uint32_t scanTime, uint32_t noLink) {
  return SearchPhaseTable.switchPollScan(scanTime, noLink);
}

}  // namespace

CommandWork CommandWorkDefaults() {
  return {StoredDataMaintain, WhiteListApply, SwitchPollScanOfSearch};
}

CommandWork EngineCommandWork = CommandWorkDefaults();

}  // namespace kestrin
