#pragma once
// The time the device polls of one search may take together: the description sweep, the printer
// and UPS polls and the host-resource polls. Each host's poll has its own bound
// (host_resource_poll.h), but hosts need no registration: without a bound over them all, a few
// slow or hostile hosts would hold the search, and the timer searches that fall due meanwhile,
// for as long as they like. The time passes only while device polls run (a stage), not during the
// search's other phases. Once it is spent, the poll in progress ends at its next request (or
// within 0.2 s of a wait), the devices not reached are left unpolled, and the log says how many,
// and which first.
//
// Used by the search thread only, under DataLock.

#include <chrono>
#include <cstdint>

#include "engine/core/device_table.h"

namespace kestrin {

inline constexpr uint32_t kDevicePollsTimeBudgetMs = 300000;

// A search starts with the whole budget (as the layer's clock runs it: tests run it faster).
void DevicePollBudgetReset();

// One stage of device polls: the budget's time passes while it lives, and its deadline is where
// the stage's polls end at the latest. Not for copying; one at a time.
class DevicePollStage {
 public:
  using Clock = std::chrono::steady_clock;

  DevicePollStage();
  ~DevicePollStage();
  DevicePollStage(const DevicePollStage&) = delete;
  DevicePollStage& operator=(const DevicePollStage&) = delete;

  Clock::time_point Deadline() const { return deadline_; }
  // Whether the budget is spent: no device of the stage is polled any more.
  bool Spent() const { return Clock::now() >= deadline_; }

 private:
  Clock::time_point began_;
  Clock::time_point deadline_;
};

// The line of a stage that the spent budget cut: `left` devices of `polls` ("printer", "UPS",
// "host-resource") were not polled or not to their end, `first` the first of them; `function`
// names the stage.
void DevicePollsLeftLog(const char* function, const char* polls, int left,
                        const DeviceEntry& first);

}  // namespace kestrin
