#include "engine/device_poll/device_poll_budget.h"

#include <algorithm>
#include <cstdio>

#include "engine/snmp/snmp_layer.h"

namespace kestrin {
namespace {

// What is left of the search's budget between stages: the whole of it until a search resets it.
DevicePollStage::Clock::duration budgetLeft = std::chrono::milliseconds(kDevicePollsTimeBudgetMs);

}  // namespace

void DevicePollBudgetReset() {
  budgetLeft = std::chrono::milliseconds(SnmpScaledMs(kDevicePollsTimeBudgetMs));
}

DevicePollStage::DevicePollStage() : began_(Clock::now()), deadline_(began_ + budgetLeft) {}

DevicePollStage::~DevicePollStage() {
  budgetLeft = std::max(Clock::duration::zero(), budgetLeft - (Clock::now() - began_));
}

void DevicePollsLeftLog(const char* function, const char* polls, int left,
                        const DeviceEntry& first) {
  char text[200];
  std::snprintf(text, sizeof text,
                " SNMP device polls cut by the search's limit of %u s: %d %s polls left, the first "
                "[%-15s]",
                kDevicePollsTimeBudgetMs / 1000, left, polls, first.addressText);
  SnmpLogWrite('N', "0001", "0003", function, text);
}

}  // namespace kestrin
