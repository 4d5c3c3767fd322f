#include "engine/core/search_counters.h"

namespace kestrin {

SearchCounters SearchCounts{};
std::array<uint32_t, kSwitchTableCapacity + 1> NewAlertSwitchList{};

void NewAlertSwitchAdd(uint32_t switchNumber) {
  if (switchNumber == 0) return;  // 0 ends the list
  for (size_t i = 0; i < kSwitchTableCapacity; ++i) {
    if (NewAlertSwitchList[i] == switchNumber) return;
    if (NewAlertSwitchList[i] == 0) {
      NewAlertSwitchList[i] = switchNumber;
      return;
    }
  }
}

void SearchCountersReset() {
  SearchCounts = SearchCounters{};
  NewAlertSwitchList.fill(0);
}

}  // namespace kestrin
