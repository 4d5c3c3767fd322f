#include "engine/search/switch_history.h"

#include <cstring>

#include "common/engine_files.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/switch_history_file.h"
#include "common/text_field.h"
#include "engine/core/data_writes.h"
#include "engine/core/file_probe.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"

namespace kestrin {
namespace {

// The registration fields that the first state file of a hub carries: {offset, length}.
constexpr struct {
  size_t offset;
  size_t length;
} kRegistrationFields[] = {
    {offsetof(SwitchEntry, address), 4},
    {offsetof(SwitchEntry, addressNet), 4},
    {offsetof(SwitchEntry, key), 4},
    {offsetof(SwitchEntry, addressText), 32},
    {offsetof(SwitchEntry, discoveryWord), 4},
    {offsetof(SwitchEntry, snmpRetries), 2},
    {offsetof(SwitchEntry, snmpTimeout), 2},
    {offsetof(SwitchEntry, cpuPercent), 3},
    {offsetof(SwitchEntry, groupId), 2},
    {offsetof(SwitchEntry, switchNumber), 2},
    {offsetof(SwitchEntry, cpuCapability), 1},
    {offsetof(SwitchEntry, memoryCapability), 1},
    {offsetof(SwitchEntry, temperatureCapability), 1},
    {offsetof(SwitchEntry, readCommunity), 24},
    {offsetof(SwitchEntry, writeCommunity), 24},
};

std::string TextOrNone(std::string_view text) {
  return text.empty() ? std::string(kSwitchHistoryNoText) : std::string(text);
}

std::string HistoryText(std::string_view model, std::string_view vendor) {
  return kSwitchModelMark + TextOrNone(model) + kSwitchVendorMark + TextOrNone(vendor);
}

std::u16string StatePath(const SwitchEntry& hub) {
  return SettingsFilePath(PathArg(Folders.abcd), SwitchHistoryFileName(hub.switchNumber));
}

void WholeFileWrite(const std::u16string& path, const std::string& bytes) {
  uint32_t error = 0;
  DataWriteChecked(RecordFileWrite(PathArg(path), static_cast<uint32_t>(bytes.size()),
                                   kRecordReplace, bytes.data(), &error),
                   error, path);
}

}  // namespace

std::string SwitchHistoryInitialBytes(const SwitchEntry& hub) {
  std::string bytes(kSwitchStateBytes, '\0');
  const auto* entry = reinterpret_cast<const char*>(&hub);
  for (const auto& field : kRegistrationFields) {
    std::memcpy(bytes.data() + field.offset, entry + field.offset, field.length);
  }
  return bytes + HistoryText({}, {});
}

std::string SwitchHistoryBytes(const SwitchEntry& hub, std::string_view model,
                               std::string_view vendor) {
  return std::string(reinterpret_cast<const char*>(&hub), kSwitchStateBytes) +
         HistoryText(model, vendor);
}

void SwitchHistoryStore(int index, uint32_t startTime, int month, const std::u16string& logFolder) {
  const size_t i = static_cast<size_t>(index);
  SwitchEntry& hub = SwitchTable[i];
  SwitchTexts& texts = SwitchTextTable[i];
  if (Folders.abcd.empty()) return;
  const std::u16string statePath = StatePath(hub);

  uint32_t error = 0;
  if (FileProbe(PathArg(statePath), &error) < 0) {
    WholeFileWrite(statePath, SwitchHistoryInitialBytes(hub));
  }

  const bool recognised = hub.recognised == 1;
  hub.searchState = recognised ? kSwitchRecognised : kSwitchNotRecognised;
  if (hub.firstDetected == 0) hub.firstDetected = startTime;
  if (hub.isVirtual != 0) {
    texts.model[0] = '\0';
    texts.vendor[0] = '\0';
  }
  hub.lastUpdated = startTime;
  hub.healthAlertCopy = hub.healthAlerts;
  hub.trafficAlertCopy = hub.trafficAlerts;
  hub.snmpRequestState = static_cast<uint8_t>(SwitchRequests[i].state);
  hub.snmpRequestId = SwitchRequests[i].requestId;

  if (!recognised) {
    // The record of the last search that reached the hub stays; only its state says "not now".
    const uint8_t state = kSwitchNotRecognised;
    DataWriteChecked(RecordFileWrite(PathArg(statePath), 1, 1, &state, &error), error, statePath);
    return;
  }
  // A hub whose poll did not finish keeps the state, counters and history of its last complete
  // poll: its half-read counts and zeroed counters would stand in their place.
  if (SwitchPolls[i].unfinished) return;
  WholeFileWrite(statePath,
                 SwitchHistoryBytes(hub, FieldText(texts.model), FieldText(texts.vendor)));

  const auto* block = reinterpret_cast<const uint8_t*>(&hub) + kSwitchCounterOffset;
  if (!Folders.devs.empty()) {
    const std::u16string path =
        SettingsFilePath(PathArg(Folders.devs), SwitchFileName(hub.key, kSwitchOctetsSuffix));
    DataWriteChecked(
        RecordFileWrite(PathArg(path), kSwitchCounterBytes, kRecordReplace, block, &error), error,
        path);
  }
  if (!logFolder.empty()) {
    const std::u16string path =
        SettingsFilePath(PathArg(logFolder), SwitchTrafficHistoryName(hub.key, month));
    DataWriteChecked(
        RecordFileWrite(PathArg(path), kSwitchCounterBytes, kRecordAppend, block, &error), error,
        path);
  }
}

}  // namespace kestrin
