// A hub's answers are outside input: every variable an agent returns reaches a parser of the hub
// poll, which takes indexes and lengths from it. Whatever the agent sends, in whatever order, the
// parsers, the merge of the interface tables, the results and the interface lines must neither
// crash nor read or write out of bounds.
//
// Input: one byte n (the number of code bytes, at most 32), n code bytes, then an SNMP message.
// Variable i of the message is fed to the parser chosen by code byte i mod n; one choice instead
// merges the interface tables as the poll does after its interface walks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/device_table.h"
#include "engine/core/switch_table.h"
#include "engine/switch_poll/switch_interface_merge.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_results.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_port_writers.h"
#include "engine/switch_poll/switch_queries.h"
#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_oid.h"

namespace {

using namespace kestrin;

constexpr uint32_t kMerge = 0;
constexpr uint32_t kChoices[] = {
    kMerge, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14, 20, 21, 22, 23,
    24,     25, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42,     43, 44, 45, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
};

// The column a code is asked in: its row's, or, where the poll names it, the one a hub's poll
// would.
platform::SnmpOid ColumnOf(uint32_t code) {
  switch (code) {
    case kQueryIfIndexRows:
      return detail::OidOf(oid::kIfIndex);
    case kQueryInOctets:
      return detail::OidOf(oid::kIfHCInOctets);
    case kQueryOutOctets:
      return detail::OidOf(oid::kIfOutOctets);
    case kQueryCpu:
    case kQueryCpuColumn:
      return detail::OidOf(oid::kAlliedCpu);
    case kQueryMemory:
    case kQueryMemoryColumn:
      return detail::OidOf(oid::kAlliedMemoryColumn);
    case kQueryTemperature:
      return detail::OidOf(oid::kYamahaTemperature);
    default:
      return SwitchQueryColumn(code);
  }
}

bool Prepare() {
  DeviceTableAllocate();
  SwitchTable = {};
  SwitchCount = 1;
  SwitchEntry& hub = SwitchTable[0];
  hub.addressNet = 0x0201A8C0;
  hub.key = 0xC0A80102;
  hub.switchNumber = 3;
  hub.trafficItems = 0x3F;
  hub.vendorCode = 0x2A;
  std::snprintf(SwitchTextTable[0].model, kSwitchModelTextBytes, "fuzz hub");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  if (size < 1) return 0;
  const size_t codes = data[0] % 33;
  if (codes == 0 || size < 1 + codes) return 0;
  platform::SnmpMessage message;
  if (!platform::SnmpDecodeMessage({data + 1 + codes, size - 1 - codes}, message)) return 0;

  SwitchPollTablesReset();
  SwitchPollHubBegin(0);
  TrafficTableLoad({});
  DeviceCount = 0;

  const auto& varbinds = message.pdu.varbinds;
  for (size_t i = 0; i < varbinds.size(); ++i) {
    const uint32_t code = kChoices[data[1 + i % codes] % std::size(kChoices)];
    if (code == kMerge) {
      SwitchInterfacesMerge();
    } else {
      SwitchParse(code, ColumnOf(code), SwitchTable[0], varbinds[i]);
    }
  }

  HubPollCounts counts;
  counts.accessPorts = TrafficTypesCopy();
  HubCrossing();
  HubPortsSort();
  BridgeMacFromInterfaces(SwitchTable[0], counts.accessPorts);
  static MacIndex deviceMacs(kDeviceTableSlots);
  DeviceMacsIndex(deviceMacs);
  MarkKnownMacs(deviceMacs);
  NewDevicesFromHub(SwitchTable[0], 1, {}, deviceMacs, counts);
  std::vector<LinkRecord> links;
  HubLinkRecords(links);
  ForwardingAddressFill();
  DeviceAddressFill();
  DeviceTableTrim();
  for (const InterfaceRecord& record : HubInterfaces()) {
    if (InterfaceLineFormat(record).size() > 2048) __builtin_trap();
  }
  return 0;
}
