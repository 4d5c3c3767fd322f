#include "engine/report/known_clients.h"

#include <algorithm>

#include "common/device_list_file.h"
#include "common/record_file.h"
#include "engine/report/client_report_datagram.h"
#include "platform/file.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void KnownClients::Refresh(const std::string& listPath, bool now) {
  const auto clock = std::chrono::steady_clock::now();
  if (!now && clock < nextLook_) return;
  nextLook_ = clock + kKnownClientsRecheck;

  int64_t modified = 0;
  uint32_t size = 0, attributes = 0, error = 0;
  if (platform::FileModifiedTime(listPath, modified) != platform::kErrorSuccess ||
      FileQueryInfo(PathArg(listPath), &size, &attributes, &error) != kLibSuccess) {
    macs_.clear();
    modified_ = -1;
    return;
  }
  if (modified == modified_ && size == size_) return;
  std::vector<DeviceListRecord> records;
  if (DeviceListFileRead(PathArg(listPath), records, &error) != kLibSuccess) return;
  std::vector<uint64_t> macs;
  macs.reserve(records.size());
  for (const DeviceListRecord& record : records) macs.push_back(StoredMacKey(record.mac));
  std::sort(macs.begin(), macs.end());
  macs.erase(std::unique(macs.begin(), macs.end()), macs.end());
  macs_ = std::move(macs);
  modified_ = modified;
  size_ = size;
}

bool KnownClients::Contains(std::string_view macText) const {
  if (macs_.empty() || !ClientMacTextValid(macText)) return false;
  uint8_t mac[6] = {};
  for (size_t i = 0; i < 6; ++i) {
    mac[i] = static_cast<uint8_t>(HexValue(macText[i * 3]) << 4 | HexValue(macText[i * 3 + 1]));
  }
  return std::binary_search(macs_.begin(), macs_.end(), StoredMacKey(mac));
}

}  // namespace kestrin
