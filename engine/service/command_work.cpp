#include "engine/service/command_work.h"

#include "engine/search/search_phases.h"
#include "engine/store/white_list_apply.h"

namespace kestrin {
namespace {

// Until the parts that do this work are built, a request for it changes nothing.
void StoredDataMaintainNotBuilt(int, const MailslotMessage&) {}

// The hub poll is the search's phase; the "A1" request runs the same function.
int SwitchPollScanOfSearch(uint32_t scanTime, uint32_t noLink) {
  return SearchPhaseTable.switchPollScan(scanTime, noLink);
}

}  // namespace

CommandWork CommandWorkDefaults() {
  return {StoredDataMaintainNotBuilt, WhiteListApply, SwitchPollScanOfSearch};
}

CommandWork EngineCommandWork = CommandWorkDefaults();

}  // namespace kestrin
