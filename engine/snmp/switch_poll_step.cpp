#include "engine/snmp/switch_poll_step.h"

#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/switch_poll_sequence.h"

namespace kestrin {

SwitchPollStep::SwitchPollStep(int switchIndex, std::string_view community)
    : target_{&SwitchRequests[static_cast<size_t>(switchIndex)],
              SwitchTable[static_cast<size_t>(switchIndex)].addressText, nullptr},
      community_(community) {}

uint32_t SwitchPollStep::operator()(uint32_t code, std::string_view oidText, uint32_t pduType,
                                    uint32_t waitMs, std::string_view community) {
  SnmpSharedSession.switchQueryCode = code;
  const std::string_view context = community.data() != nullptr ? community : community_;
  // A request that did not go out has nothing to wait for.
  if (SnmpSwitchRequest(target_, context, oidText, pduType) != kSnmpSent) return kStepNotSent;
  if (SnmpWaitShared(waitMs) != kSnmpWaitSignalled) {
    SnmpCancelRequest(*target_.request);
    return kStepWaitFailed;
  }
  switch (target_.request->state) {
    case kSnmpIdle:
    case kSnmpNotSent:
      return kStepNotSent;
    case kSnmpErrorStatus:
      return kStepErrorStatus;
    case kSnmpTransportError:
      return kStepNoAnswer;
    default:
      return 0;
  }
}

}  // namespace kestrin
