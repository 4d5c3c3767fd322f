#pragma once
// The detail view of a registered switching hub as the last search left it: its registration,
// what its agent told, its counters and its health values, the health values that passed their
// warning levels marked, and the engine's state and the start of the last search.

#include <cstdint>
#include <string>

#include "manager/dialogs/detail_texts.h"
#include "manager/switch_status_table.h"

namespace kestrin {

enum SwitchDetailControl : int {
  kSwitchGroupName = 578,
  kSwitchName = 579,
  kSwitchUnused = 580,
  kSwitchAddress = 581,
  kSwitchMac = 582,
  kSwitchModel = 583,
  kSwitchVendor = 584,
  kSwitchAccessPorts = 585,
  kSwitchVirtualPorts = 586,
  kSwitchArpEntries = 587,
  kSwitchLinksWithRepeats = 588,
  kSwitchLinks = 589,
  kSwitchConnections = 590,
  kSwitchTemperature = 544,
  kSwitchCpu = 545,
  kSwitchMemory = 546,
  kSwitchReadCommunity = 591,
  kSwitchWriteCommunity = 592,
  kSwitchFirstDetected = 593,
  kSwitchLastUpdated = 594,
  kSwitchEngineState = 597,
  kSwitchLastSearch = 599,
};

// The colour of a health value past its warning level, 0x00BBGGRR.
inline constexpr uint32_t kSwitchWarningColor = 0x000638FF;

struct SwitchDetail {
  ControlTexts texts;
  // The health values past their warning levels at the last search.
  bool temperatureWarning = false;
  bool cpuWarning = false;
  bool memoryWarning = false;
};

SwitchDetail SwitchDetailFill(const SwitchStatusRow& row, uint32_t engineStatus,
                              const std::u16string& applicationLogFolder);

}  // namespace kestrin
