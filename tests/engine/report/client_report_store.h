#pragma once
// Storing client disk reports as a report worker does, for the tests of what a report leaves in
// the Smart folder: the dates and usage the reports carry, the host parts every report has, the
// engine's stored devices as its list holds them and as the receiver tells them, and the store
// itself.

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "common/stamp.h"
#include "engine/report/client_report_thread.h"
#include "engine/report/known_clients.h"
#include "engine/report/smart_folder_bound.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

inline constexpr char kDate[] = "2024/05/06 07:08:09";
inline constexpr char kLaterDate[] = "2024/05/07 10:11:12";

inline StampRecordA Received() {
  StampRecordA stamp{};
  stamp.year = 2024;
  stamp.month = 6;
  stamp.day = 1;
  stamp.hour = 12;
  stamp.minute = 34;
  stamp.second = 56;
  return stamp;
}

// Host parts 2..7 that every report here carries.
inline std::array<std::string, 7> HostParts(std::string partOne, std::string driveNames) {
  return {std::move(partOne),
          "F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11,F12,F13,F14,F15,1.2.3",
          "G0,G1,G2,G3",
          "H0:H1:x",
          std::move(driveNames),
          "PRN",
          "ETC"};
}

// The devices of the engine's stored list, by their MAC texts, as the receiver tells the Smart
// folder's bound.
inline void StoredDevicesAre(const std::vector<std::string>& macs) {
  StoredClients clients;
  for (const std::string& mac : macs) clients.push_back(*ClientMacKey(mac));
  std::sort(clients.begin(), clients.end());
  SmartFolderStoredClientsSet(std::make_shared<const StoredClients>(std::move(clients)));
}

// One device of the engine's stored list: its MAC text and the address the search found it at
// (host order).
struct StoredDevice {
  std::string mac;
  uint32_t address;
};

// Writes the engine's stored list `path` with `devices`.
inline void DeviceListWrite(const std::string& path, const std::vector<StoredDevice>& devices) {
  std::vector<DeviceListRecord> records(devices.size());
  for (size_t i = 0; i < devices.size(); ++i) {
    const uint64_t key = *ClientMacKey(devices[i].mac);
    for (int b = 0; b < 6; ++b) records[i].mac[b] = static_cast<uint8_t>(key >> (40 - 8 * b));
    records[i].addressHost = devices[i].address;
    records[i].addressNet = htonl(devices[i].address);
  }
  WriteWholeFile(path, std::string(reinterpret_cast<const char*>(records.data()),
                                   records.size() * sizeof(DeviceListRecord)));
}

inline constexpr char kUsage[] = "C:\\12345678,2000000,999999/D:\\1000000,0,5/";

inline constexpr uint32_t kTestSender = 0xC6120005;  // 198.18.0.5

// Stores a report from the address `sender`, of a stranger unless `trust` says otherwise.
inline int Store(const std::vector<uint8_t>& datagram, uint32_t sender = kTestSender,
                 ClientTrust trust = ClientTrust::kStranger) {
  return ClientReport_Thread(datagram, Received(), ClientOrigin{sender, trust});
}

}  // namespace kestrin::testing
