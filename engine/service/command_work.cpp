#include "engine/service/command_work.h"

namespace kestrin {
namespace {

// Until the parts that do this work are built, a request for it changes nothing.
void StoredDataMaintainNotBuilt(int, const MailslotMessage&) {}
void WhiteListApplyNotBuilt() {}
int SwitchPollScanNotBuilt(uint32_t, uint32_t) { return 0; }

}  // namespace

CommandWork CommandWorkDefaults() {
  return {StoredDataMaintainNotBuilt, WhiteListApplyNotBuilt, SwitchPollScanNotBuilt};
}

CommandWork EngineCommandWork = CommandWorkDefaults();

}  // namespace kestrin
