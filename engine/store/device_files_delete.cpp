#include "engine/store/device_files_delete.h"

#include "common/counter_history_records.h"
#include "common/device_name_record.h"
#include "common/host_resource_files.h"
#include "common/service_info_names.h"
#include "common/settings_files.h"
#include "engine/core/folders.h"
#include "engine/store/device_fields.h"
#include "engine/store/stored_files.h"

namespace kestrin {

std::vector<std::string> DeviceFileNames(const uint8_t* mac) {
  const std::string base = MacText(mac);
  std::vector<std::string> names;
  for (const char* suffix : {kDeviceNameSuffix, kDeviceMailSuffix, kHostSnapshotSuffix,
                             kStorageSnapshotSuffix, kPrinterDaySuffix, kPrinterNowSuffix,
                             kUpsDaySuffix, kUpsNowSuffix, kFtpInfoSuffix, kWebInfoSuffix}) {
    names.push_back(base + suffix);
  }
  for (int month = 1; month <= 12; ++month) {
    names.push_back(base + HostHistorySuffix(month));
    names.push_back(base + StorageHistorySuffix(month));
  }
  for (const char* year : {"0", "1"}) {
    names.push_back(base + kPrinterHistorySuffix + year);
    names.push_back(base + kUpsHistorySuffix + year);
  }
  return names;
}

void DeviceFilesDelete(const uint8_t* mac) { NamesDeleteIn(Folders.devs, DeviceFileNames(mac)); }

}  // namespace kestrin
