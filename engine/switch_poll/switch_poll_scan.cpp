#include "engine/switch_poll/switch_poll_scan.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/registry.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_link_carry.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_results.h"
#include "engine/switch_poll/switch_poll_sequence.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_port_writers.h"

namespace kestrin {
namespace {

uint16_t Count16(int n) { return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n); }

// Why a hub whose poll ties no MAC to an interface gave none, and whether the reason lasts: what
// the hub's agent holds (no forwarding table, no bridge-port map, an error it answers the walk
// with), which every later poll meets again, rather than what cut this poll short.
struct NoPort {
  const char* reason = nullptr;  // null: the hub tied a MAC to an interface
  bool lasting = false;
};

// Why a forwarding walk failed, by the cause of its PollStepError.
NoPort ForwardingFailure(uint32_t failure) {
  switch (failure % 10) {
    case kStepNotSent:
      return {"the forwarding walk could not be sent", false};
    case kStepErrorStatus:
      return {"the agent answered the forwarding walk with an error", true};
    default:
      return {"the forwarding walk got no answer", false};
  }
}

NoPort NoPortOf() {
  for (const ForwardingRow& row : HubForwarding()) {
    for (int i = 0; i < kForwardingPorts; ++i) {
      if (row.portIfIndex[i] != kNoIfIndex && row.portIfIndex[i] != 0) return {};
    }
  }
  if (PollHub.budgetSpent == kBudgetStopped) return {"the poll was stopped", false};
  if (PollHub.budgetSpent == kBudgetSilent) return {"the agent stopped answering", false};
  if (PollHub.sendFailed) return {"a request could not be sent", false};
  if (PollHub.forwardingFull) return {"the search's forwarding table is full", false};
  if (PollHub.budgetSpent != kBudgetLeft) return {"the poll reached its limit", false};
  if (!PollHub.forwardingAsked) return {"the poll ended before the forwarding table", false};
  if (PollHub.forwardingFailure != 0) return ForwardingFailure(PollHub.forwardingFailure);
  if (PollHub.forwardingCut) return {"walk cut by the limit", false};
  if (PollHub.forwardingRows == 0) return {"no forwarding table in either MIB", true};
  return {"no bridge-port map", true};
}

// A hub that ties no device to a port says so, with the reason and the poll's error number: the
// search still ends well, and this line is where an administrator learns why. A lasting reason is
// said when the hub starts to give it, not at every poll (a router ties no MAC at any search);
// what cut a poll short is said every time.
void LogNoPort(int index, const SwitchEntry& hub, uint32_t pollError) {
  const NoPort noPort = NoPortOf();
  const char*& said = SwitchPolls[static_cast<size_t>(index)].noPortReason;
  if (noPort.reason == nullptr) {
    said = nullptr;
    return;
  }
  if (noPort.lasting) {
    if (said != nullptr && std::strcmp(said, noPort.reason) == 0) return;
    said = noPort.reason;
  }
  char text[160];
  std::snprintf(text, sizeof text, " Hub gives no port for any MAC:[%-15s] %s", hub.addressText,
                noPort.reason);
  SnmpLogNumbered('N', pollError, 1, "SwitchPollScan", text);
}

// Where the hub's forwarding-port walk stopped: the MAC of the last row it read.
PortWalkCut PortWalkCutOf(uint32_t key) {
  PortWalkCut cut;
  cut.key = key;
  const platform::SnmpOid& stopped = PollHub.portWalkStoppedAt;
  if (stopped.empty()) return cut;
  cut.passed = true;
  static const platform::SnmpOid column = detail::OidOf(oid::kFdbPort);
  std::span<const uint32_t> index;
  // A row that names no MAC leaves no place to tell the MACs passed from the others: every one
  // counts as passed.
  if (!detail::InColumn(stopped, column, index) || !detail::MacFromArcs(index, cut.lastMac)) {
    std::memset(cut.lastMac, 0xFF, sizeof cut.lastMac);
  }
  return cut;
}

// Everything after the hub's requests: its traffic file, the MACs it shares with earlier hubs,
// its bridge MAC, new devices and its linked-device file.
// A hub whose poll did not finish keeps its files (the interface list, the traffic and forwarding
// files and the linked devices) as its last complete poll left them, and its history gets no
// lines: half-read tables would write zeros over every value not yet read. Its counter block goes
// back to the last complete search's, so that the next search takes those as the previous
// highest deltas.
void HubResults(int index, uint32_t scanTime, uint32_t noLink,
                const NewDeviceThresholds& thresholds, MacIndex& deviceMacs,
                std::vector<LinkRecord>& links) {
  SwitchEntry& hub = SwitchTable[static_cast<size_t>(index)];
  const bool finished = !SwitchPolls[static_cast<size_t>(index)].unfinished;
  if (!finished) SwitchCounterBlockRestore(hub);
  HubPollCounts counts;
  // The types go into the traffic records before they are written, so that the file has them.
  counts.accessPorts = TrafficTypesCopy();
  if (finished) TrafficFileWrite(hub.key);
  HubCrossing();
  HubPortsSort();
  BridgeMacFromInterfaces(hub, counts.accessPorts);
  BridgeMacFromNeighbours(hub);
  MarkKnownMacs(deviceMacs);
  NewDevicesFromHub(hub, scanTime, thresholds, deviceMacs, counts);
  counts.forwardingEntries = static_cast<int>(HubForwarding().size());

  hub.forwardingEntries = Count16(counts.forwardingEntries);
  hub.macPortPairs = Count16(counts.macPortPairs);
  hub.newDevices = Count16(counts.newDevices);
  hub.accessPorts = Count16(counts.accessPorts);

  if (PollHub.portWalkFailed) {
    for (const ForwardingRow& row : HubForwarding()) {
      if (row.entry.portCount == 0) {
        PollTables.portWalksCut.push_back(PortWalkCutOf(hub.key));
        break;
      }
    }
  }

  HubLinkRecords(links);
  if (!finished) return;
  // The poll of one hub fills in no names: its records keep those stored for their MACs, so that
  // a device its switched port brought back shows the names of a search that did not meet it.
  if (noLink != 0) LinkNamesCarry(hub.key, links);
  LinkFileWrite(hub.key, links);
}

}  // namespace

int SnmpApiCallback4(const SnmpCallbackArgs& args) {
  return SnmpPollCallback("SnmpApiCallback4", args);
}

void SwitchPollOneMark(uint32_t switchNumber) {
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    SwitchEntry& entry = SwitchTable[static_cast<size_t>(i)];
    // What the last search learnt of the agent stays: a hub that answers only SNMPv1 is polled
    // in v1, where v2c would go unanswered and leave the port map showing the port as it was.
    SnmpRequestState& request = SwitchRequests[static_cast<size_t>(i)];
    const SnmpAgentProfile profile = request.profile;
    request = {};
    request.profile = profile;
    entry.snmpRequestState = 0;
    entry.snmpRequestId = 0;
    entry.recognised = entry.switchNumber == switchNumber ? 1 : 0;
  }
}

int SwitchPollScan(uint32_t scanTime, uint32_t noLink) {
  // Every hub the poll asks counts as unfinished until its own poll ends well: one that a stop
  // keeps from its turn, or every one when the session cannot be opened, keeps its files.
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    SwitchPolls[static_cast<size_t>(i)].unfinished =
        SwitchPolled(SwitchTable[static_cast<size_t>(i)]);
  }
  if (SnmpSessionOpen(SnmpApiCallback4) != 0) {
    SnmpSessionClose();
    return 1;
  }
  SnmpSharedSession.lastRequestId = 1000;
  SwitchPollTablesReset();
  const NewDeviceThresholds thresholds{EngineSettings.cpuThreshold, EngineSettings.memoryThreshold,
                                       EngineSettings.storageThreshold,
                                       EngineSettings.processThreshold};
  static MacIndex deviceMacs(kDeviceTableSlots);
  DeviceMacsIndex(deviceMacs);
  std::vector<LinkRecord> links;

  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (!SwitchPolled(hub)) continue;
    // A stopped engine or a cancelled search polls no further hub.
    if (SearchStopRequested()) break;
    SwitchPollHubBegin(i);
    TrafficFileLoad(hub.key);
    const uint32_t pollError = SwitchPollSequence(i, SwitchCommunityInUse(hub));
    // Where the hub's poll ends, the one fact that every writer of what it learnt reads: a poll
    // that a request which could not be sent cut short read part of its tables too.
    SwitchPolls[static_cast<size_t>(i)].unfinished =
        PollHub.budgetSpent != kBudgetLeft || PollHub.sendFailed;
    LogNoPort(i, hub, pollError);
    HubResults(i, scanTime, noLink, thresholds, deviceMacs, links);
  }
  SnmpSessionClose();

  ForwardingAddressFill();
  DeviceAddressFill();

  // A hub's first poll is the one before which it had neither file; it gets the default layout.
  std::vector<int> firstPolls;
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (SwitchPolled(hub) && !SwitchPolls[static_cast<size_t>(i)].unfinished &&
        !SwitchHasPortFiles(hub.key)) {
      firstPolls.push_back(i);
    }
  }
  // Only a search polls every hub, the routers among them: the poll of one hub keeps the
  // addresses it finds none for.
  ForwardingFilesWrite(noLink != 0);
  InterfaceFilesWrite(scanTime, RegistryFolderRead(kValueApplicationLog));
  for (const int i : firstPolls) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    LayoutFileWrite(hub.key, hub.accessPorts);
  }

  DeviceTableTrim();
  return 0;
}

}  // namespace kestrin
