#include "engine/report/known_clients.h"

#include <arpa/inet.h>

#include <algorithm>

#include "common/device_list_file.h"
#include "common/record_file.h"
#include "engine/report/client_report_datagram.h"
#include "platform/file.h"
#include "platform/neighbour_table.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The stored devices' MACs.
StoredClients ClientsOf(const std::vector<DeviceListRecord>& records) {
  StoredClients clients;
  clients.reserve(records.size());
  for (const DeviceListRecord& record : records) clients.push_back(StoredMacKey(record.mac));
  std::sort(clients.begin(), clients.end());
  clients.erase(std::unique(clients.begin(), clients.end()), clients.end());
  return clients;
}

}  // namespace

std::optional<uint64_t> ClientMacKey(std::string_view macText) {
  if (!ClientMacTextValid(macText)) return std::nullopt;
  uint64_t key = 0;
  for (size_t i = 0; i < 6; ++i) {
    key = key << 8 |
          static_cast<uint64_t>(HexValue(macText[i * 3]) << 4 | HexValue(macText[i * 3 + 1]));
  }
  return key;
}

bool StoredClientsHold(const StoredClients& clients, uint64_t mac) {
  return std::binary_search(clients.begin(), clients.end(), mac);
}

std::optional<uint64_t> KernelNeighbourMac(uint32_t interfaceIndex, uint32_t address) {
  platform::IpNetRow row;
  if (interfaceIndex == 0 ||
      platform::IpNetEntryRead(interfaceIndex, htonl(address), row) != platform::kErrorSuccess ||
      row.type == platform::kIpNetTypeInvalid || row.physicalAddressLength != 6) {
    return std::nullopt;
  }
  return StoredMacKey(row.physicalAddress);
}

bool KnownClients::Refresh(const std::string& listPath, bool now) {
  const auto clock = std::chrono::steady_clock::now();
  if (!now && clock < nextLook_) return false;
  nextLook_ = clock + kKnownClientsRecheck;

  int64_t modified = 0;
  uint32_t size = 0, attributes = 0, error = 0;
  StoredClients clients;
  if (platform::FileModifiedTime(listPath, modified) != platform::kErrorSuccess ||
      FileQueryInfo(PathArg(listPath), &size, &attributes, &error) != kLibSuccess) {
    modified = -1;
    size = 0;
  } else {
    if (modified == modified_ && size == size_) return false;
    std::vector<DeviceListRecord> records;
    if (DeviceListFileRead(PathArg(listPath), records, &error) != kLibSuccess) return false;
    clients = ClientsOf(records);
  }
  modified_ = modified;
  size_ = size;
  if (clients == *clients_) return false;
  std::erase_if(homeReports_,
                [&](const auto& seen) { return !StoredClientsHold(clients, seen.first); });
  clients_ = std::make_shared<const StoredClients>(std::move(clients));
  return true;
}

std::optional<ClientOrigin> KnownClients::Classify(std::string_view macText, uint32_t address,
                                                   uint32_t interfaceIndex) {
  const std::optional<uint64_t> mac = ClientMacKey(macText);
  if (!mac || !StoredClientsHold(*clients_, *mac)) {
    return ClientOrigin{address, ClientTrust::kStranger};
  }
  const auto now = std::chrono::steady_clock::now();
  if (neighbours_ && neighbours_(interfaceIndex, address) == mac) {
    homeReports_[*mac] = now;
    return ClientOrigin{address, ClientTrust::kHome};
  }
  const auto seen = homeReports_.find(*mac);
  if (seen != homeReports_.end() && now - seen->second < kClientHomeHold) return std::nullopt;
  return ClientOrigin{address, ClientTrust::kClaimed};
}

}  // namespace kestrin
