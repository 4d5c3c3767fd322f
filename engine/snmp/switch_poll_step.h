#pragma once
// One request of the hub poll and its judgement: set the query code, send, wait, and turn the
// request's state into a step cause (0 when the request was answered).

#include <cstdint>
#include <string_view>

#include "engine/snmp/snmp_request.h"

namespace kestrin {

class SwitchPollStep {
 public:
  // The hub at table position `switchIndex`, asked in `community` unless a request names another.
  SwitchPollStep(int switchIndex, std::string_view community);

  // Sends one request of `pduType` for `oidText` with query code `code` and waits up to `waitMs`
  // for its end. 0, or kStepWaitFailed, kStepNotSent, kStepErrorStatus or kStepNoAnswer. A wait
  // that ran out cancels the request, so that a late answer changes nothing.
  uint32_t operator()(uint32_t code, std::string_view oidText, uint32_t pduType, uint32_t waitMs,
                      std::string_view community = {});

 private:
  SnmpTarget target_;
  std::string_view community_;
};

}  // namespace kestrin
