#include "engine/store/device_files_delete.h"

#include <cstdio>

#include "common/counter_history_records.h"
#include "common/device_name_record.h"
#include "common/service_info_names.h"
#include "common/settings_files.h"
#include "engine/core/folders.h"
#include "engine/store/device_fields.h"
#include "engine/store/stored_files.h"

namespace kestrin {
namespace {

// The host resource files of a monitored host.
constexpr char kHostSnapshotSuffix[] = ".sys.res";
constexpr char kStorageSnapshotSuffix[] = ".sto.res";

std::string MonthSuffix(const char* kind, int month) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%s.%02d.his", kind, month);
  return suffix;
}

}  // namespace

std::vector<std::string> DeviceFileNames(const uint8_t* mac) {
  const std::string base = MacText(mac);
  std::vector<std::string> names;
  for (const char* suffix : {kDeviceNameSuffix, kDeviceMailSuffix, kHostSnapshotSuffix,
                             kStorageSnapshotSuffix, kPrinterDaySuffix, kPrinterNowSuffix,
                             kUpsDaySuffix, kUpsNowSuffix, kFtpInfoSuffix, kWebInfoSuffix}) {
    names.push_back(base + suffix);
  }
  for (int month = 1; month <= 12; ++month) {
    names.push_back(base + MonthSuffix("sys", month));
    names.push_back(base + MonthSuffix("sto", month));
  }
  for (const char* year : {"0", "1"}) {
    names.push_back(base + kPrinterHistorySuffix + year);
    names.push_back(base + kUpsHistorySuffix + year);
  }
  return names;
}

void DeviceFilesDelete(const uint8_t* mac) { NamesDeleteIn(Folders.devs, DeviceFileNames(mac)); }

}  // namespace kestrin
