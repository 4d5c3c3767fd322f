#include "engine/core/search_counters.h"

#include "common/probe_faults.h"
#include "engine/core/bit_names.h"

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

uint32_t SearchFailedPhases = 0;
uint32_t SearchSnmpSilentDevices = 0;
uint32_t SearchListStates = 0;
SearchGiveWay SearchGivenUp{};

void SearchCountersReset() {
  SearchCounts = SearchCounters{};
  SearchFailedPhases = 0;
  SearchSnmpSilentDevices = 0;
  SearchListStates = 0;
  SearchGivenUp = SearchGiveWay{};
  NewAlertSwitchList.fill(0);
}

std::u16string SearchPhaseFailureNames(uint32_t failedPhases) {
  static constexpr BitName kPhases[] = {
      {kPhaseHubPoll, u"hub poll (the SNMP session could not be opened)"},
      {kPhaseIcmp, u"ICMP echo (no echo socket: the engine needs root or CAP_NET_RAW)"},
      {kPhaseNetbios, u"NetBIOS (the socket could not be opened, or the network was down)"},
      {kPhaseHostResources, u"host resources (the SNMP session could not be opened)"},
      {kPhaseDataWrite, u"storing its data (files not written: see the lines before)"},
  };
  return BitNamesJoin(failedPhases, kPhases);
}

}  // namespace kestrin
