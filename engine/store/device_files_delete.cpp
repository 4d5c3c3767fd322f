#include "engine/store/device_files_delete.h"

#include <string_view>
#include <unordered_set>

#include "common/counter_history_records.h"
#include "common/device_name_record.h"
#include "common/host_resource_files.h"
#include "common/service_info_names.h"
#include "common/settings_files.h"
#include "engine/core/folders.h"
#include "engine/store/device_fields.h"
#include "engine/store/stored_files.h"

namespace kestrin {
namespace {

// The length of a MAC text: "%02X-%02X-%02X-%02X-%02X-%02X".
constexpr size_t kMacTextChars = 17;

// What follows the MAC text in each per-device file name.
std::vector<std::string> Suffixes() {
  std::vector<std::string> suffixes;
  for (const char* suffix : {kDeviceNameSuffix, kDeviceMailSuffix, kHostSnapshotSuffix,
                             kStorageSnapshotSuffix, kPrinterDaySuffix, kPrinterNowSuffix,
                             kUpsDaySuffix, kUpsNowSuffix, kFtpInfoSuffix, kWebInfoSuffix}) {
    suffixes.emplace_back(suffix);
  }
  for (int month = 1; month <= 12; ++month) {
    suffixes.push_back(HostHistorySuffix(month));
    suffixes.push_back(StorageHistorySuffix(month));
  }
  for (const char* year : {"0", "1"}) {
    suffixes.push_back(std::string(kPrinterHistorySuffix) + year);
    suffixes.push_back(std::string(kUpsHistorySuffix) + year);
  }
  return suffixes;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The MAC of a name that begins with a MAC text as the writers spell it (upper case); false when
// it does not.
bool MacOfName(std::string_view name, uint8_t (&mac)[6]) {
  if (name.size() <= kMacTextChars) return false;
  for (size_t i = 0; i < 6; ++i) {
    const int high = HexDigit(name[i * 3]);
    const int low = HexDigit(name[i * 3 + 1]);
    if (high < 0 || low < 0 || (i < 5 && name[i * 3 + 2] != '-')) return false;
    mac[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace

std::vector<std::string> DeviceFileNames(const uint8_t* mac) {
  const std::string base = MacText(mac);
  std::vector<std::string> names;
  for (const std::string& suffix : Suffixes()) names.push_back(base + suffix);
  return names;
}

std::vector<std::string> DeviceFilesAmong(const std::vector<std::string>& names,
                                          const StoredDeviceIndex& macs) {
  static const std::vector<std::string> kSuffixes = Suffixes();
  static const std::unordered_set<std::string_view> kSuffixSet(kSuffixes.begin(),
                                                               kSuffixes.end());
  std::vector<std::string> found;
  for (const std::string& name : names) {
    uint8_t mac[6];
    if (!MacOfName(name, mac) ||
        !kSuffixSet.contains(std::string_view(name).substr(kMacTextChars)) ||
        !macs.HoldsMac(mac)) {
      continue;
    }
    found.push_back(name);
  }
  return found;
}

void DeviceFilesDelete(const uint8_t* mac) { NamesDeleteIn(Folders.devs, DeviceFileNames(mac)); }

}  // namespace kestrin
