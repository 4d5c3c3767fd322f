#include "engine/search/server_monitor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <thread>

#include "common/device_name_record.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/text_field.h"
#include "engine/core/data_writes.h"
#include "engine/core/folders.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"
#include "engine/device_poll/host_resource_sample.h"
#include "engine/probes/tcp_probe.h"
#include "engine/search/monitor_files.h"
#include "engine/search/monitor_mails.h"
#include "engine/search/monitor_slots.h"
#include "platform/codepage.h"

namespace kestrin {

std::atomic<uint32_t> MonitorTurnMs{kMonitorTurnMs};

namespace {

constexpr uint8_t kDiskSizeUnit1000 = 2;

// Until the first reread sets them, both intervals are 300 turns.
constexpr uint32_t kFirstInterval = 300;
// The files are reread on the third turn and every fifth after it.
constexpr uint32_t kFirstReread = 3;
constexpr uint32_t kRereadEvery = 5;

// What a monitor keeps between its turns.
struct Monitor {
  uint32_t slot = 0;
  std::u16string namePath;
  std::u16string settingsPath;
  DeviceNameRecord name{};
  MonitorSettings settings;
  std::string addressText;
  std::string hostText;  // the NetBIOS name, or the address text when the device has none
  uint32_t serviceInterval = kFirstInterval;
  uint32_t resourceInterval = kFirstInterval;
  uint32_t serviceTurns = 0;
  uint32_t resourceTurns = 0;
  std::array<std::string, kMonitorServiceCount> texts;
};

std::u16string DevsFilePath(const std::string& name) {
  return SettingsFilePath(PathArg(Folders.devs), name);
}

// Reads both files. False when the settings file is gone, switched off or unusable.
bool Reread(Monitor& m) {
  const bool on = MonitorSettingsRead(PathArg(m.settingsPath), m.settings) == kMonitorSettingsOn;
  DeviceNameRead(PathArg(m.namePath), m.name, nullptr);
  m.addressText = std::string(FieldText(m.settings.header.addressText));
  const std::string_view netbios = FieldText(m.name.netbiosName);
  m.hostText = netbios.empty() ? m.addressText : std::string(netbios);
  return on;
}

// The enable byte and port of service i in the name record.
uint8_t& StateOf(DeviceNameRecord& r, int i) {
  switch (i) {
    case 0:
      return r.stateFtp;
    case 1:
      return r.stateTelnet;
    case 2:
      return r.stateSmtp;
    case 3:
      return r.statePop3;
    case 4:
      return r.stateHttp;
    default:
      return r.stateUser[i - 5];
  }
}

// Tries every enabled service with a port; writes the states of those tried into the name
// record and mails when one failed and the device's service mail is on.
void ServiceCheck(Monitor& m) {
  constexpr uint8_t kServiceMonitoring = kServerRegistered | kServerExtendedSearch;
  if ((m.name.serverFlags & kServiceMonitoring) != kServiceMonitoring) return;
  std::array<int, kMonitorServiceCount> states{};  // kServiceUnchecked: not tried this time
  bool failed = false;
  bool tried = false;
  for (int i = 0; i < kMonitorServiceCount; ++i) {
    const DeviceService service = DeviceServiceOf(m.name, i);
    if (!service.enabled || service.port == 0) continue;
    if (EngineIsStopping()) return;
    const int rc = TcpProbe(m.addressText.c_str(), kTcpConnect, service.port, {});
    states[i] = rc == 0 ? kServiceRunning : kServiceStopped;
    m.texts[i] = ServiceStateText(i, static_cast<uint8_t>(states[i]), service.port, rc);
    failed = failed || rc != 0;
    tried = true;
  }
  // With no service to try there is nothing to write and nothing to tell.
  if (!tried) return;
  uint32_t error = 0;
  const int written = DeviceNameUpdate(
      PathArg(m.namePath), kDeviceNameSkipMissing,
      [&states](DeviceNameRecord& record, bool) {
        for (int i = 0; i < kMonitorServiceCount; ++i) {
          if (states[i] != kServiceUnchecked) StateOf(record, i) = static_cast<uint8_t>(states[i]);
        }
        return true;
      },
      &error);
  // A name file removed meanwhile goes with its device: nothing to store.
  if (written != kLibOpenFileNotFound) DataWriteChecked(written, error, m.namePath);
  if (failed && m.name.mailOnScanFailure != 0) {
    MonitorMailTable.serverStateMail(m.hostText, m.settings.bytes, m.texts);
  }
}

// Samples the host's resources in the slot's copy, mails when a threshold was passed and the
// device's resource mail is on, then clears the copy.
void ResourceCheck(Monitor& m) {
  MonitorSlot& slot = MonitorSlots[m.slot];
  DeviceEntry& copy = slot.device;
  copy = DeviceEntry{};
  HostResourceTablesClear(slot.tables);
  std::memcpy(copy.mac, m.settings.header.mac, 6);
  SetFieldText(copy.addressText, m.addressText);
  SetFieldText(copy.community, FieldText(m.name.readCommunity));
  copy.cpuThreshold = m.name.warnCpuPercent;
  copy.memoryThreshold = m.name.warnMemoryPercent;
  copy.storageThreshold = m.name.warnStoragePercent;
  copy.processThreshold = m.name.warnProcesses;
  copy.sizeUnit = m.name.diskSizeUnit == kDiskSizeUnit1000 ? 1000 : 1024;
  copy.hostTables = &slot.tables;
  if ((m.name.hostResourceFlags & kResourceCollect) != 0) {
    HostResourcePollSlot(m.slot, copy);
    // A mail needs the warning check of the resource warning dialog on beside the collection: the
    // flags' value 3 (bit 2 only says that the levels were set there).
    if (copy.hostAlertBits != 0 && (m.name.hostResourceFlags & kResourceWarningCheck) != 0 &&
        m.name.mailOnResource != 0) {
      MonitorMailTable.remoteResourceMail(m.settings.bytes, copy);
    }
  }
  copy = DeviceEntry{};
}

}  // namespace

std::string ServiceStateText(int service, uint8_t state, uint16_t port, int error) {
  char text[96];
  const char* name =
      service >= 0 && service < kMonitorServiceCount ? kMonitorServiceNames[service] : "";
  switch (state) {
    case kServiceRunning:
      std::snprintf(text, sizeof text, " %-6s Service (%u)：正常稼働", name, port);
      break;
    case kServiceStopped:
      std::snprintf(text, sizeof text, " %-6s Service (%u)：接続エラー(%d)", name, port, error);
      break;
    default:
      std::snprintf(text, sizeof text, " %-6s Service (--)：検証無し", name);
      break;
  }
  return platform::Utf8ToCp932(text);
}

void ServerMonitor_Thread(uint32_t slot) {
  Monitor m;
  m.slot = slot;
  uint8_t mac[6];
  std::memcpy(mac, MonitorSlots[slot].mac, sizeof mac);
  m.namePath = DevsFilePath(DeviceFileName(mac, kDeviceNameSuffix));
  m.settingsPath = DevsFilePath(DeviceMailSettingsFileName(mac));
  for (int i = 0; i < kMonitorServiceCount; ++i) {
    m.texts[i] = ServiceStateText(i, kServiceUnchecked, 0, 0);
  }
  Reread(m);

  for (uint32_t turn = 1; !EngineIsStopping(); ++turn) {
    MonitorSlots[slot].turns = turn;
    if (turn >= kFirstReread && (turn - kFirstReread) % kRereadEvery == 0) {
      if (!Reread(m)) break;
      m.serviceInterval = m.name.serverScanMinutes * 60u;
      m.resourceInterval = m.name.resourceScanMinutes * 60u;
    }
    if (m.serviceInterval != 0 && ++m.serviceTurns >= m.serviceInterval) {
      m.serviceTurns = 0;
      ServiceCheck(m);
    }
    if (m.resourceInterval != 0 && ++m.resourceTurns >= m.resourceInterval) {
      m.resourceTurns = 0;
      ResourceCheck(m);
    }
    WorkerPause(static_cast<int>(MonitorTurnMs.load()));
  }
  MonitorSlots[slot].device = DeviceEntry{};
  MonitorSlotRelease(slot);
}

}  // namespace kestrin
