#pragma once
// The detail view of a registered switching hub as the last search left it: its registration,
// what its agent told, its counters and its health values, the health values that passed their
// warning levels marked, and the engine's state and the start of the last search.

#include <cstdint>
#include <string>

#include "manager/dialogs/detail_texts.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

enum SwitchDetailControl : int {
  kHubDetailGroupName = 578,
  kHubDetailName = 579,
  kHubDetailUnused = 580,
  kHubDetailAddress = 581,
  kHubDetailMac = 582,
  kHubDetailModel = 583,
  kHubDetailVendor = 584,
  kHubDetailAccessPorts = 585,
  kHubDetailVirtualPorts = 586,
  kHubDetailArpEntries = 587,
  kHubDetailLinksWithRepeats = 588,
  kHubDetailLinks = 589,
  kHubDetailConnections = 590,
  kHubDetailTemperature = 544,
  kHubDetailCpu = 545,
  kHubDetailMemory = 546,
  kHubDetailReadCommunity = 591,
  kHubDetailWriteCommunity = 592,
  kHubDetailFirstDetected = 593,
  kHubDetailLastUpdated = 594,
  kHubDetailEngineState = 597,
  kHubDetailLastSearch = 599,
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
