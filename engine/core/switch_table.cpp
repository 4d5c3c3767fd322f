#include "engine/core/switch_table.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/control_record.h"
#include "common/engine_files.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/switch_history_file.h"
#include "common/text_field.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"

namespace kestrin {

std::array<SwitchEntry, kSwitchTableCapacity> SwitchTable;
int SwitchCount = 0;
std::mutex SwitchTableLock;
std::array<SnmpRequestState, kSwitchTableCapacity> SwitchRequests;
std::array<SwitchPollRecord, kSwitchTableCapacity> SwitchPolls;
std::array<SwitchTexts, kSwitchTableCapacity> SwitchTextTable;

namespace {

constexpr uint64_t kGigabyte = uint64_t{1} << 30;

// Copies a text field of a record read from a file into an entry's field of the same or a
// larger size, always leaving a terminator.
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M], std::string_view fallback = {}) {
  std::string_view text = FieldText(from);
  if (text.empty()) text = fallback;
  if (text.size() > N - 1) text = text.substr(0, N - 1);
  std::memset(to, 0, N);
  std::memcpy(to, text.data(), text.size());
}

void MonitoringFill(SwitchEntry& e, const SwitchSlot& slot) {
  e.temperatureThreshold = slot.temperatureThreshold >= 20 && slot.temperatureThreshold <= 99
                               ? slot.temperatureThreshold
                               : 0;
  e.cpuThreshold = slot.cpuThreshold > 99 ? 0 : slot.cpuThreshold;
  e.memoryThreshold = slot.memoryThreshold > 99 ? 0 : slot.memoryThreshold;
  e.inOctetsThreshold = slot.receivedBytesThreshold;
  e.outOctetsThreshold = slot.sentBytesThreshold;
  e.inDiscardsThreshold = slot.receivedDiscardThreshold;
  e.inErrorsThreshold = slot.receivedErrorThreshold;
  e.outDiscardsThreshold = slot.sentDiscardThreshold;
  e.outErrorsThreshold = slot.sentErrorThreshold;
  e.healthItems = slot.statusAlertItems;
  e.trafficItems = slot.trafficAlertItems;
  e.monitoringOn = slot.alertEnables;
  e.mailOn = slot.mailEnables;
  e.collectTraffic = slot.collectTraffic;

  // Monitoring without a single threshold watches nothing: switch it off.
  if (e.temperatureThreshold == 0 && e.cpuThreshold == 0 && e.memoryThreshold == 0) {
    e.monitoringOn &= static_cast<uint8_t>(~kMonitorHealth);
  }
  if (e.inOctetsThreshold == 0 && e.outOctetsThreshold == 0 && e.inDiscardsThreshold == 0 &&
      e.inErrorsThreshold == 0 && e.outDiscardsThreshold == 0 && e.outErrorsThreshold == 0) {
    e.monitoringOn &= static_cast<uint8_t>(~kMonitorTraffic);
  }
  e.inOctetsThresholdBytes = e.inOctetsThreshold * kGigabyte;
  e.outOctetsThresholdBytes = e.outOctetsThreshold * kGigabyte;

  if ((e.monitoringOn & kMonitorHealth) == 0) {
    e.mailOn &= static_cast<uint8_t>(~kMonitorHealth);
    e.healthItems = 0;
  } else {
    if (e.temperatureThreshold == 0) e.healthItems &= static_cast<uint8_t>(~kHealthTemperature);
    if (e.cpuThreshold == 0) e.healthItems &= static_cast<uint8_t>(~kHealthCpu);
    if (e.memoryThreshold == 0) e.healthItems &= static_cast<uint8_t>(~kHealthMemory);
  }
  if ((e.monitoringOn & kMonitorTraffic) == 0) {
    e.mailOn &= static_cast<uint8_t>(~kMonitorTraffic);
    e.trafficItems = 0;
  } else {
    const struct {
      uint32_t threshold;
      uint8_t item;
    } items[] = {
        {e.inOctetsThreshold, kTrafficInOctets},       {e.outOctetsThreshold, kTrafficOutOctets},
        {e.inDiscardsThreshold, kTrafficInDiscards},   {e.inErrorsThreshold, kTrafficInErrors},
        {e.outDiscardsThreshold, kTrafficOutDiscards}, {e.outErrorsThreshold, kTrafficOutErrors}};
    for (const auto& i : items) {
      if (i.threshold == 0) e.trafficItems &= static_cast<uint8_t>(~i.item);
    }
  }
}

// The first-detected time that the hub's state file ("ABCD/%05d.swh") kept from the search that
// first reached it: the table is rebuilt at every engine start and registration change, and that
// time is set only once, so it comes back from the file. A file of another hub (switch number or
// key not this hub's) or none at all leaves it 0.
void FirstDetectedRestore(SwitchEntry& e) {
  if (Folders.abcd.empty()) return;
  const std::u16string path =
      SettingsFilePath(PathArg(Folders.abcd), SwitchHistoryFileName(e.switchNumber));
  SwitchHistoryState state;
  uint32_t error = 0;
  if (SwitchHistoryRead(PathArg(path), state, &error) != 0) return;
  if (state.head.switchNumber != e.switchNumber || state.head.key != e.key) return;
  e.firstDetected = state.head.firstDetected;
}

void EntryFill(SwitchEntry& e, const GroupRecord& group, const SwitchSlot& slot,
               const ControlRecord& settings) {
  std::snprintf(e.addressText, sizeof e.addressText, "%u.%u.%u.%u", slot.address[0],
                slot.address[1], slot.address[2], slot.address[3]);
  e.isVirtual = slot.virtualHub;
  e.groupRegisteredAt = group.registeredAt;
  e.registeredAt = slot.registeredAt;
  std::memcpy(e.address, slot.address, 4);
  std::memcpy(e.mask, slot.mask, 4);
  e.groupId = group.groupId;
  e.switchNumber = slot.switchId;
  e.addressNet = ::inet_addr(e.addressText);
  e.key = ntohl(e.addressNet);

  MonitoringFill(e, slot);

  e.snmpRetries = slot.snmpRetries != 0 ? slot.snmpRetries : settings.snmpRetries;
  e.snmpTimeout = slot.snmpTimeout != 0 ? slot.snmpTimeout : settings.snmpTimeout;
  if (e.snmpRetries > kSwitchMaxRetries) e.snmpRetries = kSwitchMaxRetries;
  if (e.snmpTimeout > kSwitchMaxTimeout) e.snmpTimeout = kSwitchMaxTimeout;
  if (e.snmpTimeout < kSwitchMinTimeout) e.snmpTimeout = kSwitchMinTimeout;

  CopyText(e.readCommunity, slot.readCommunity, kDefaultReadCommunity);
  CopyText(e.writeCommunity, slot.writeCommunity, kDefaultWriteCommunity);
  CopyText(e.name, slot.name);

  SwitchCounterBlockRestore(e);
  FirstDetectedRestore(e);
}

// The place in the table before of the hub that `hub` is still asked as (at the same address in
// the same read community: the registration of another hub changed, or the hub moved to another
// group), or -1: an agent asked elsewhere or otherwise is learnt anew.
int PlaceBefore(const SwitchEntry& hub) {
  const int before = std::clamp(SwitchCount, 0, kSwitchTableCapacity);
  for (int j = 0; j < before; ++j) {
    const SwitchEntry& old = SwitchTable[static_cast<size_t>(j)];
    if (old.addressNet == hub.addressNet &&
        std::strncmp(old.readCommunity, hub.readCommunity, sizeof hub.readCommunity) == 0) {
      return j;
    }
  }
  return -1;
}

}  // namespace

void SwitchTableBuild() {
  // Made aside (reading the counter files takes a while), then put in place at once.
  auto built = std::make_unique<std::array<SwitchEntry, kSwitchTableCapacity>>();
  std::memset(built->data(), 0, sizeof(SwitchEntry) * built->size());
  int count = 0;
  const ControlRecord& settings = EngineSettings;
  for (int g = 0; g < GroupsInUse(settings); ++g) {
    const GroupRecord& group = settings.groups[g];
    for (const SwitchSlot& slot : group.switches) {
      if (slot.address[0] == 0 && slot.address[1] == 0 && slot.address[2] == 0 &&
          slot.address[3] == 0) {
        continue;
      }
      if (count >= kSwitchTableCapacity) break;
      EntryFill((*built)[static_cast<size_t>(count)], group, slot, settings);
      ++count;
    }
  }
  std::lock_guard guard(SwitchTableLock);
  // Each hub's request state starts idle, with what the table before learnt of its agent and of
  // its polls where it is still asked as before.
  std::array<SnmpRequestState, kSwitchTableCapacity> learnt{};
  std::array<SwitchPollRecord, kSwitchTableCapacity> polls{};
  for (int i = 0; i < count; ++i) {
    const int j = PlaceBefore((*built)[static_cast<size_t>(i)]);
    if (j < 0) continue;
    learnt[static_cast<size_t>(i)].profile = SwitchRequests[static_cast<size_t>(j)].profile;
    polls[static_cast<size_t>(i)].noPortReason = SwitchPolls[static_cast<size_t>(j)].noPortReason;
  }
  SwitchTable = *built;
  SwitchCount = count;
  SwitchRequests = learnt;
  SwitchPolls = polls;
  std::memset(SwitchTextTable.data(), 0, sizeof(SwitchTextTable));
}

void SwitchCounterBlockRestore(SwitchEntry& hub) {
  unsigned char block[kSwitchCounterRestoreBytes] = {};
  if (!Folders.devs.empty()) {
    const std::u16string path =
        SettingsFilePath(PathArg(Folders.devs), SwitchFileName(hub.key, kSwitchOctetsSuffix));
    uint32_t error = 0;
    if (RecordFileRead(PathArg(path), sizeof block, 1, block, sizeof block, &error) != 0) {
      std::memset(block, 0, sizeof block);
    }
  }
  std::memcpy(reinterpret_cast<unsigned char*>(&hub) + kSwitchCounterOffset, block, sizeof block);
}

std::vector<SwitchEntry> SwitchTableSnapshot() {
  std::lock_guard guard(SwitchTableLock);
  const int count = std::clamp(SwitchCount, 0, kSwitchTableCapacity);
  return std::vector<SwitchEntry>(SwitchTable.begin(), SwitchTable.begin() + count);
}

}  // namespace kestrin
