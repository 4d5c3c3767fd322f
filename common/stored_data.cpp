#include "common/stored_data.h"

#include <cstdio>

#include "common/settings_files.h"

namespace kestrin {

std::string ScanFileName(int slot, int month, std::string_view suffix) {
  char name[32];
  if (month == 0) {
    std::snprintf(name, sizeof name, "Scan%d", slot);
  } else {
    std::snprintf(name, sizeof name, "Scan%d%02d", slot, month);
  }
  return std::string(name).append(suffix);
}

std::vector<std::string> ScanFileNames() {
  std::vector<std::string> names;
  for (int slot = 0; slot <= 5; ++slot) {
    for (int month = 0; month <= 12; ++month) {
      for (std::string_view suffix : {kScanLogSuffix, kScanReportSuffix}) {
        names.push_back(ScanFileName(slot, month, suffix));
      }
    }
  }
  return names;
}

uint32_t ScanFilesDeleteAll(const PathArg& applicationLogFolder) {
  uint32_t first = 0;
  for (const std::string& name : ScanFileNames()) {
    const uint32_t error = SettingsFileDelete(SettingsFilePath(applicationLogFolder, name));
    if (first == 0) first = error;
  }
  return first;
}

std::string SwitchHistoryFileName(unsigned switchNumber) {
  char name[16];
  std::snprintf(name, sizeof name, "%05u", switchNumber);
  return std::string(name).append(kSwitchHistorySuffix);
}

std::string DeviceFileName(const unsigned char (&mac)[6], std::string_view suffix) {
  char name[24];
  std::snprintf(name, sizeof name, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return std::string(name).append(suffix);
}

}  // namespace kestrin
