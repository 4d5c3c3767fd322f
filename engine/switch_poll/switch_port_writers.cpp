#include "engine/switch_poll/switch_port_writers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/device_list_file.h"
#include "common/engine_files.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "engine/core/data_writes.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_interface_merge.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::u16string JoinPath(const std::u16string& folder, const std::string& name) {
  return folder + u"/" + platform::Utf8ToUtf16(name);
}

// One write of a hub's file, its failure logged and counted (engine/core/data_writes.h).
void HubFileWrite(const std::u16string& path, uint32_t size, int32_t mode, const void* bytes) {
  uint32_t error = 0;
  DataWriteChecked(RecordFileWrite(path, size, mode, bytes, &error), error, path);
}

// A port name as a field of a comma-separated line: one line, no commas, up to its first NUL.
std::string LineField(std::string_view name) {
  std::string field(name.substr(0, name.find('\0')));
  for (char& c : field) {
    if (c == '\r' || c == '\n' || c == ',') c = ' ';
  }
  return field;
}

// An interface index past what the files hold is written as 65,535; said once per hub and run.
void NoteWideIndexes(const SwitchEntry& hub, std::span<const InterfaceRecord> records) {
  static std::vector<uint32_t> told;
  for (const InterfaceRecord& r : records) {
    if (r.ifIndex < kFreePort) continue;
    if (std::find(told.begin(), told.end(), hub.key) != told.end()) return;
    told.push_back(hub.key);
    char text[160];
    std::snprintf(text, sizeof text,
                  " Interface index %u and above written as 65535 in the files of [%-15s]",
                  r.ifIndex, hub.addressText);
    SnmpLogWrite('N', "0001", "0002", "SwitchPollScan", text);
    return;
  }
}

}  // namespace

std::u16string SwitchDevsPath(uint32_t key, const char* suffix) {
  return JoinPath(Folders.devs, SwitchFileName(key, suffix));
}

void TrafficFileLoad(uint32_t key) {
  static std::array<TrafficPortRecord, kTrafficRecordCount> file;
  const int read = RecordFileRead(SwitchDevsPath(key, kSwitchTrafficSuffix), kTrafficFileBytes, 1,
                                  file.data(), kTrafficFileBytes, nullptr);
  TrafficTableLoad(read == 0 ? std::span<const TrafficPortRecord>(file)
                             : std::span<const TrafficPortRecord>());
}

void TrafficFileWrite(uint32_t key) {
  HubFileWrite(SwitchDevsPath(key, kSwitchTrafficSuffix), kTrafficFileBytes, kRecordReplace,
               PollTables.traffic.data());
}

void LinkFileWrite(uint32_t key, std::span<const LinkRecord> records) {
  if (records.empty()) return;
  HubFileWrite(SwitchDevsPath(key, kSwitchLinkSuffix), static_cast<uint32_t>(records.size_bytes()),
               kRecordReplace, records.data());
}

namespace {

// What the poll could not read of a MAC, the hub's last forwarding file gives it, found by the
// MAC: with `cut`, a MAC without a port keeps the ports stored for it when the failed port walk
// stopped before it (a walk that failed partway never writes a MAC without a port over a stored
// one with its port, nor gives a stored port to a MAC it went past); with `addresses`, a MAC
// without an address keeps the address stored for it.
void StoredKeep(uint32_t key, std::vector<ForwardingEntry>& group, const PortWalkCut* cut,
                bool addresses) {
  static std::vector<ForwardingEntry> stored(kForwardingCapacity);
  static MacIndex storedMacs(kForwardingCapacity);
  const int size =
      RecordFileRead(SwitchDevsPath(key, kSwitchForwardingSuffix), kWholeFile, 1, stored.data(),
                     static_cast<uint32_t>(stored.size() * sizeof(ForwardingEntry)), nullptr);
  if (size <= 0) return;
  const size_t count = static_cast<size_t>(size) / sizeof(ForwardingEntry);
  storedMacs.Clear();
  for (size_t i = 0; i < count; ++i) storedMacs.Insert(stored[i].mac, static_cast<int32_t>(i));
  for (ForwardingEntry& entry : group) {
    const bool wantsPorts = cut != nullptr && entry.portCount == 0 && cut->NotReached(entry.mac);
    const bool wantsAddress = addresses && entry.addressNet == 0;
    if (!wantsPorts && !wantsAddress) continue;
    const int32_t at = storedMacs.Find(entry.mac);
    if (at < 0) continue;
    const ForwardingEntry& was = stored[static_cast<size_t>(at)];
    if (wantsPorts && was.portCount != 0) {
      std::memcpy(entry.portIfIndex, was.portIfIndex, sizeof entry.portIfIndex);
      std::memcpy(entry.portBridge, was.portBridge, sizeof entry.portBridge);
      entry.portCount = std::min<uint8_t>(was.portCount, kForwardingPorts);
      entry.ifType = was.ifType;
      entry.accessPort = was.accessPort;
      entry.accessPortCopy = was.accessPortCopy;
    }
    if (wantsAddress && was.addressNet != 0) {
      entry.addressNet = was.addressNet;
      entry.addressHost = was.addressHost;
    }
  }
}

// A MAC still without an address takes the one the device list holds for it: the poll of one hub
// after a port switch reads no router's ARP table, and the hub's last forwarding file lost the
// MACs of a port that was switched off. An address the list says another device now holds is
// not taken.
void DeviceListAddressesKeep(std::vector<ForwardingEntry>& group) {
  static MacIndex wanting(kForwardingCapacity);
  wanting.Clear();
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i].addressNet == 0) wanting.Insert(group[i].mac, static_cast<int32_t>(i));
  }
  if (wanting.Size() == 0 || Folders.install.empty()) return;
  std::vector<DeviceListRecord> devices;
  uint32_t error = 0;
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kDeviceListFileName);
  if (DeviceListFileRead(PathArg(path), devices, &error) != 0) return;
  for (const DeviceListRecord& device : devices) {
    if (device.addressNet == 0 || device.addressNet == 0xFFFFFFFFu ||
        device.status == kStatusAddressTaken) {
      continue;
    }
    const int32_t at = wanting.Find(device.mac);
    if (at < 0) continue;
    ForwardingEntry& entry = group[static_cast<size_t>(at)];
    if (entry.addressNet != 0) continue;  // the list's first record of the MAC gave it one
    entry.addressNet = device.addressNet;
    entry.addressHost = ntohl(device.addressNet);
  }
}

}  // namespace

void ForwardingFilesWrite(bool keepAddresses) {
  const auto& rows = PollTables.forwarding;
  std::vector<ForwardingEntry> group;
  group.reserve(rows.size());
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (!SwitchPolled(hub) || SwitchPolls[static_cast<size_t>(i)].unfinished) continue;
    group.clear();
    for (const ForwardingRow& row : rows) {
      if (row.entry.hubAddressNet == hub.addressNet) group.push_back(row.entry);
    }
    // A hub whose poll found no MAC gets no new file.
    if (group.empty()) continue;
    const uint32_t key = hub.key;
    const PortWalkCut* cut = HubPortWalkCut(key);
    if (cut != nullptr || keepAddresses) StoredKeep(key, group, cut, keepAddresses);
    if (keepAddresses) DeviceListAddressesKeep(group);
    std::stable_sort(group.begin(), group.end(),
                     [](const ForwardingEntry& a, const ForwardingEntry& b) {
                       return a.addressHost < b.addressHost;
                     });
    HubFileWrite(SwitchDevsPath(key, kSwitchForwardingSuffix),
                 static_cast<uint32_t>(group.size() * sizeof(ForwardingEntry)), kRecordReplace,
                 group.data());
  }
}

// The speed field holds twelve digits, as its readers take it: up to 999 Gb/s.
constexpr uint64_t kSpeedFieldMax = 999999999999ull;

std::string InterfaceLineFormat(const InterfaceRecord& r) {
  const CounterBlock& c = r.counters;
  const uint8_t* m = r.physAddress;
  char line[1024];
  std::snprintf(line, sizeof line,
                "%05u,%05u,%u,%u,%04u,%05u,%012" PRIu64 ",%s,%" PRIu64 ",%" PRIu64 ",%" PRIu64
                ",%u,%u,%u,%" PRIu64 ",%" PRIu64 ",%" PRIu64
                ",%u,%u,%02X-%02X-%02X-%02X-%02X-%02X\r\n",
                unsigned{r.bridgePort}, unsigned{IfIndexField(r.ifIndex)}, unsigned{r.adminStatus},
                unsigned{r.operStatus}, unsigned{r.ifType}, unsigned{r.ifMtu},
                std::min<uint64_t>(r.ifSpeed, kSpeedFieldMax), LineField(r.portName).c_str(),
                c.inOctets, c.inUcastPkts, c.inNUcastPkts, c.inDiscards, c.inErrors,
                c.inUnknownProtos, c.outOctets, c.outUcastPkts, c.outNUcastPkts, c.outDiscards,
                c.outErrors, m[0], m[1], m[2], m[3], m[4], m[5]);
  return line;
}

std::string InterfaceHistoryLineFormat(uint32_t scanTime, const InterfaceRecord& record) {
  char time[16];
  std::snprintf(time, sizeof time, "%08X,", scanTime);
  return time + InterfaceLineFormat(record);
}

void InterfaceFilesWrite(uint32_t scanTime, const std::u16string& logFolder) {
  StampRecordA stamp{};
  const bool dated = SecondsToStampA(&stamp, scanTime, 2000) == 0;
  std::string lines;
  std::string history;
  for (const PolledHub& polled : PollTables.polledHubs) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(polled.switchIndex)];
    if (SwitchPolls[static_cast<size_t>(polled.switchIndex)].unfinished) continue;
    const auto records =
        std::span<const InterfaceRecord>(PollTables.interfaces)
            .subspan(static_cast<size_t>(polled.firstRecord), static_cast<size_t>(polled.count));
    NoteWideIndexes(hub, records);
    lines.clear();
    history.clear();
    for (const InterfaceRecord& r : records) {
      lines += InterfaceLineFormat(r);
      history += InterfaceHistoryLineFormat(scanTime, r);
    }
    HubFileWrite(SwitchDevsPath(hub.key, kSwitchInterfaceSuffix),
                 static_cast<uint32_t>(lines.size()), kRecordReplace,
                 lines.empty() ? nullptr : lines.data());
    if (logFolder.empty() || !dated || history.empty()) continue;
    const std::string name = SwitchMonthFileName(hub.key, kSwitchInterfaceSuffix, stamp.month);
    HubFileWrite(JoinPath(logFolder, name), static_cast<uint32_t>(history.size()),
                 kRecordAppendBytes, history.data());
  }
}

bool SwitchHasPortFiles(uint32_t key) {
  uint32_t size = 0;
  uint32_t attributes = 0;
  return FileQueryInfo(SwitchDevsPath(key, kSwitchForwardingSuffix), &size, &attributes, nullptr) ==
             0 ||
         FileQueryInfo(SwitchDevsPath(key, kSwitchInterfaceSuffix), &size, &attributes, nullptr) ==
             0;
}

void LayoutFileWrite(uint32_t key, int accessPorts) {
  const char* layout = accessPorts <= kLayoutOneRowPorts ? kLayoutOneRow : kLayoutTwoRows;
  HubFileWrite(SwitchDevsPath(key, kSwitchLayoutSuffix), kLayoutBytes, kRecordReplace, layout);
}

}  // namespace kestrin
