#pragma once
// The summary of the open hub above its panel: address, vendor, model text, number of links,
// next hop, temperature, CPU and memory load, each with the placeholder it shows without a value.

#include <string>

#include "manager/portmap/port_map_state.h"

namespace kestrin {

// Control ids of the summary's values.
inline constexpr int kIdSummaryAddress = 602;
inline constexpr int kIdSummaryVendor = 604;
inline constexpr int kIdSummaryModel = 606;
inline constexpr int kIdSummaryLinks = 608;
inline constexpr int kIdSummaryNextHop = 610;
inline constexpr int kIdSummaryTemperature = 615;
inline constexpr int kIdSummaryCpu = 617;
inline constexpr int kIdSummaryMemory = 619;

inline constexpr char16_t kSummaryNoText[] = u"----------";  // vendor and model without a text
inline constexpr char16_t kSummaryNoValue[] = u"-----";      // next hop and the three loads

struct PortMapSummary {
  std::u16string address;  // "%d.%d.%d.%d"
  std::u16string vendor;
  std::u16string model;
  std::u16string links;
  std::u16string nextHop;      // the next hop, else the hub's gateway, else kSummaryNoValue
  std::u16string temperature;  // "%d °C" for 1..99
  std::u16string cpu;          // "%d %" for 1..99
  std::u16string memory;
  // The three loads are over their thresholds: shown in the alert colour.
  bool temperatureAlert = false;
  bool cpuAlert = false;
  bool memoryAlert = false;
};

PortMapSummary PortMapSummaryBuild(const PortMapState& state);

}  // namespace kestrin
