#include "engine/switch_poll/switch_poll_tables.h"

#include <algorithm>
#include <cstring>

#include "engine/switch_poll/switch_oids.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {

SwitchPollTables PollTables;
SwitchPollHub PollHub;

void SwitchPollTablesReset() {
  SwitchPollTables& t = PollTables;
  if (!t.namePool) {
    t.bridgeRows.reserve(kBridgePortRowCapacity);
    t.interfaces.reserve(kInterfaceRecordCapacity);
    t.forwarding.reserve(kForwardingCapacity);
    t.polledHubs.reserve(kPolledHubCapacity);
    t.communities.reserve(kCommunityCapacity);
    t.communityPool = std::make_unique<char[]>(kCommunityPoolBytes);
    t.vlanPortMap = std::make_unique<uint32_t[]>(kVlanPortMapSize);
    t.namePool = std::make_unique<char[]>(kPortNamePoolBytes);
  }
  t.bridgeRows.clear();
  t.interfaces.clear();
  t.forwarding.clear();
  t.polledHubs.clear();
  t.communities.clear();
  t.communityPoolUsed = 0;
  t.namePoolUsed = 0;
  t.hubMacs.Clear();
  t.portWalksCut.clear();
  PollHub = SwitchPollHub{};
}

bool PortWalkCut::NotReached(const uint8_t mac[6]) const {
  // A walk of the forwarding table goes in the order of its index, the MAC's six bytes.
  return !passed || std::memcmp(mac, lastMac, sizeof lastMac) > 0;
}

const PortWalkCut* HubPortWalkCut(uint32_t key) {
  for (const PortWalkCut& cut : PollTables.portWalksCut) {
    if (cut.key == key) return &cut;
  }
  return nullptr;
}

void SwitchPollHubBegin(int switchIndex) {
  SwitchPollTables& t = PollTables;
  PollHub = SwitchPollHub{};
  PollHub.switchIndex = switchIndex;
  PollHub.firstBridgeRow = static_cast<int>(t.bridgeRows.size());
  PollHub.firstForwarding = static_cast<int>(t.forwarding.size());
  platform::SnmpOidFromText(oid::kIfIndex, PollHub.interfaceColumn);
  t.communities.clear();
  t.communityPoolUsed = 0;
  std::fill(t.vlanPortMap.get(), t.vlanPortMap.get() + kVlanPortMapSize, 0u);
  t.hubMacs.Clear();
}

std::span<InterfaceRecord> HubInterfaces() {
  if (PollHub.polledHub < 0) return {};
  const PolledHub& hub = PollTables.polledHubs[static_cast<size_t>(PollHub.polledHub)];
  return std::span<InterfaceRecord>(PollTables.interfaces)
      .subspan(static_cast<size_t>(hub.firstRecord), static_cast<size_t>(hub.count));
}

std::span<ForwardingRow> HubForwarding() {
  return std::span<ForwardingRow>(PollTables.forwarding)
      .subspan(static_cast<size_t>(PollHub.firstForwarding));
}

std::span<BridgePortEntry> HubBridgeRows() {
  return std::span<BridgePortEntry>(PollTables.bridgeRows)
      .subspan(static_cast<size_t>(PollHub.firstBridgeRow));
}

std::string_view PortNameStore(std::string_view text) {
  SwitchPollTables& t = PollTables;
  text = text.substr(0, kPortNameMaxBytes);
  // Each text keeps its NUL and one spare byte, as the file writers expect a C text.
  if (kPortNamePoolBytes - t.namePoolUsed < text.size() + 2) return {};
  char* place = t.namePool.get() + t.namePoolUsed;
  std::memcpy(place, text.data(), text.size());
  place[text.size()] = '\0';
  place[text.size() + 1] = '\0';
  t.namePoolUsed += text.size() + 2;
  return {place, text.size()};
}

bool CommunityAppend(std::string_view text) {
  SwitchPollTables& t = PollTables;
  if (t.communities.size() >= kCommunityCapacity) return false;
  if (kCommunityPoolBytes - t.communityPoolUsed < text.size() + 1) return false;
  char* place = t.communityPool.get() + t.communityPoolUsed;
  std::memcpy(place, text.data(), text.size());
  place[text.size()] = '\0';
  t.communityPoolUsed += text.size() + 1;
  t.communities.emplace_back(place, text.size());
  return true;
}

uint16_t IfIndexField(uint32_t ifIndex) {
  return ifIndex >= kFreePort ? kFreePort : static_cast<uint16_t>(ifIndex);
}

}  // namespace kestrin
