#pragma once
// The tables of one hub poll: what the response parsers store while the poll sequence walks a hub,
// and what the poll driver turns into the per-hub files afterwards.
//
// Rows of all hubs of one poll share each table; a hub's rows start where the table stood when its
// poll began. Every table has a fixed capacity taken once, at the first poll, and kept for the
// engine's run; a row past a capacity is not stored and the walk that brought it goes on.
//
// The parsers write the tables on the polling thread, one row at a time as each exchange hands
// them over. Interface indexes are kept whole here (an agent may number its interfaces past
// 65,535); the files narrow them.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/switch_port_files.h"
#include "engine/core/switch_entry.h"
#include "engine/switch_poll/switch_mac_index.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

inline constexpr int kBridgePortRowCapacity = 87381;
inline constexpr int kForwardingCapacity = 7000;
// A hub keeps at most as many interface records as its traffic file has places; every hub that the
// switch table can hold has room for all of them.
inline constexpr int kInterfacesPerHub = kTrafficRecordCount;
inline constexpr int kPolledHubCapacity = kSwitchTableCapacity;
inline constexpr int kInterfaceRecordCapacity = kPolledHubCapacity * kInterfacesPerHub;
inline constexpr int kCommunityCapacity = 512;
inline constexpr size_t kCommunityPoolBytes = 224 * 1024;
inline constexpr size_t kPortNamePoolBytes = size_t{2} << 20;
// A port name is a DisplayString: at most 255 bytes are kept.
inline constexpr size_t kPortNameMaxBytes = 255;
// The per-VLAN port map is indexed by bridge port.
inline constexpr uint32_t kVlanPortMapSize = 65536;

// An interface index no agent gives (they run 1..2^31-1): a free port place in memory.
inline constexpr uint32_t kNoIfIndex = 0xFFFFFFFFu;

// One bridge port (from dot1dBasePort) or one interface (from the ifIndex column).
struct BridgePortEntry {
  uint32_t key = 0;  // the bridge port of a base-port row, or the ifIndex
  uint16_t bridgePort = kNoBridgePort;
  uint32_t ifIndex = 0;   // 0 until dot1dBasePortIfIndex names it
  std::string_view name;  // ifName; empty when none
};

// One interface of the hub being polled, in the order of its traffic record.
struct InterfaceRecord {
  uint32_t oidIndex = 0;  // the index of the ifIndex row
  uint16_t bridgePort = kNoBridgePort;
  uint32_t ifIndex = 0;  // the ifIndex column's value
  uint8_t adminStatus = 0;
  uint8_t operStatus = 0;
  uint16_t ifType = 0;
  uint16_t ifMtu = 0;
  // Bits per second: ifSpeed, or ifHighSpeed's megabits where ifSpeed is saturated.
  uint64_t ifSpeed = 0;
  CounterBlock counters{};  // the raw values of this poll
  std::string_view portName;
  bool hasIfName = false;  // portName is the interface's ifName
  uint8_t physAddress[6]{};
};

// Where a hub's forwarding-port walk stopped when it failed partway. A MAC it never reached may
// still be in the hub's table, and keeps the ports the hub's last forwarding file gave it; one it
// went past without a port is gone from the table (a router's ARP table may name it for hours).
struct PortWalkCut {
  uint32_t key = 0;      // the hub's
  bool passed = false;   // the walk read a row: every MAC up to lastMac was passed
  uint8_t lastMac[6]{};  // the MAC of the last row it read (all 0xFF: take every MAC passed)

  // Whether the walk stopped before it reached `mac`.
  bool NotReached(const uint8_t mac[6]) const;
};

// One MAC learned by a hub: the file record, with the interface indexes kept whole beside it.
struct ForwardingRow {
  ForwardingEntry entry{};
  uint32_t portIfIndex[kForwardingPorts]{};  // kNoIfIndex = free
  uint32_t arpIfIndex = 0;
  bool portFromBridgeMib = false;  // BRIDGE-MIB's table gave the MAC a port: Q-BRIDGE's adds none
};

// A hub that answered ifNumber: where its interface records lie.
struct PolledHub {
  int switchIndex = 0;  // position in the switch table
  uint32_t ifNumber = 0;
  int firstRecord = 0;
  int reserved = 0;  // places taken for its records: min(ifNumber, kInterfacesPerHub)
  int count = 0;     // records stored
};

struct SwitchPollTables {
  std::vector<BridgePortEntry> bridgeRows;  // capacity kBridgePortRowCapacity
  std::vector<InterfaceRecord> interfaces;  // capacity kInterfaceRecordCapacity
  std::vector<ForwardingRow> forwarding;    // capacity kForwardingCapacity
  std::vector<PolledHub> polledHubs;        // capacity kPolledHubCapacity
  std::array<TrafficPortRecord, kTrafficRecordCount> traffic{};  // the hub being polled
  // The ifIndex each traffic record held in the file, read whole where the file had to narrow it
  // (kNoIfIndex for a free record, kWideIfIndex for a port the file wrote as 65,535).
  std::array<uint32_t, kTrafficRecordCount> trafficIfIndex{};
  std::vector<std::string_view> communities;  // capacity kCommunityCapacity
  std::unique_ptr<char[]> communityPool;
  size_t communityPoolUsed = 0;
  std::unique_ptr<uint32_t[]> vlanPortMap;  // kVlanPortMapSize ifIndexes by bridge port
  std::unique_ptr<char[]> namePool;
  size_t namePoolUsed = 0;
  MacIndex hubMacs{kForwardingCapacity};  // the MACs of the hub being polled: their forwarding row
  // The hubs whose forwarding-port walk failed partway, leaving MACs without a port.
  std::vector<PortWalkCut> portWalksCut;
};

// A traffic record whose port the file wrote as 65,535: matched in file order.
inline constexpr uint32_t kWideIfIndex = 0xFFFFFFFEu;

// Whether the poll asks the hub: recognised (its agent answered the sweep, or the manager's
// request marked it) and not registered without an agent.
inline bool SwitchPolled(const SwitchEntry& hub) {
  return hub.recognised != 0 && hub.isVirtual == 0;
}

// The poll's tables; taken by SwitchPollTablesReset.
extern SwitchPollTables PollTables;

// Takes the tables when they are not yet taken and empties them for a new poll.
void SwitchPollTablesReset();

// What the sequence and the parsers know of the hub being polled.
struct SwitchPollHub {
  int switchIndex = -1;
  int firstBridgeRow = 0;
  int firstForwarding = 0;
  int polledHub = -1;         // its PollTables.polledHubs entry once ifNumber answered, else -1
  bool wideCounters = false;  // the ifHC probe named one of the hub's interfaces
  // The column whose rows are the hub's interfaces: ifIndex, or where the agent lacks it the
  // first column of the interface table it has, whose index is then the interface's.
  platform::SnmpOid interfaceColumn;
  uint32_t interfaceRows = 0;  // rows of that column the ifIndex walk saw
  // How the forwarding database went, for the log line of a hub that gives no port.
  bool forwardingAsked = false;    // the poll reached the forwarding walks
  uint32_t forwardingRows = 0;     // rows of either MIB's forwarding table
  bool forwardingFull = false;     // a MAC found no room in the forwarding table
  bool forwardingCut = false;      // a forwarding walk read as many rows as a walk may
  uint32_t forwardingFailure = 0;  // the PollStepError of the first forwarding walk that failed
  bool portWalkFailed = false;     // BRIDGE-MIB's forwarding-port walk failed partway
  platform::SnmpOid portWalkStoppedAt;  // the last row it read before it failed; empty: none
  uint8_t budgetSpent = 0;              // SnmpBudgetSpent: the poll ended at its limit, or stopped
  bool sendFailed = false;              // a request of the poll could not be sent
};

extern SwitchPollHub PollHub;

// Starts the rows of the hub at `switchIndex`: its first rows, the per-VLAN map, the community
// list and the MAC index are cleared; the hub's interface records follow the earlier hubs'.
void SwitchPollHubBegin(int switchIndex);

// Where the forwarding-port walk of the hub of `key` stopped, when it failed partway leaving MACs
// without a port; else null.
const PortWalkCut* HubPortWalkCut(uint32_t key);

// The hub's interface records (empty before ifNumber answered).
std::span<InterfaceRecord> HubInterfaces();
// The hub's forwarding rows and bridge-port rows.
std::span<ForwardingRow> HubForwarding();
std::span<BridgePortEntry> HubBridgeRows();

// Copies a text into the port-name pool (at most kPortNameMaxBytes, then a NUL); an empty view
// when the pool is full.
std::string_view PortNameStore(std::string_view text);
// Appends a community to the list; false when the list or its pool is full.
bool CommunityAppend(std::string_view text);

// The interface index as a 16-bit file field: kFreePort for a free place, 65,535 for an index
// the field cannot hold.
uint16_t IfIndexField(uint32_t ifIndex);

}  // namespace kestrin
