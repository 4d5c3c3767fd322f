#pragma once
// The health values of a hub whose maker the poll knows: CPU load, memory use and case
// temperature, each asked only while its capability byte allows it, and the alert bits the hub's
// thresholds give them.

#include "engine/core/switch_entry.h"
#include "engine/switch_poll/switch_poll_step.h"

namespace kestrin {

// Asks for the hub's health values and sets its health alert bits for the values asked in this
// poll. A value that the agent refuses, or answers with nothing usable, marks its capability
// failed, so that no later poll asks it (Cisco's CPU and memory excepted); one that a stop, the
// poll's limit or the agent's silence cut short leaves no mark, and the next poll asks it again.
void SwitchHealthPoll(SwitchPollStep& ask, SwitchEntry& hub);

// The health alert bits of values read: each value counts only when asked in this poll, usable
// (CPU and memory 1..254, temperature 1..99), monitored and above its threshold.
uint8_t HealthAlerts(const SwitchEntry& hub, bool cpuAsked, bool memoryAsked,
                     bool temperatureAsked);

}  // namespace kestrin
