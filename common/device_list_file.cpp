#include "common/device_list_file.h"

#include <algorithm>

#include "common/record_file.h"
#include "platform/win_error.h"

namespace kestrin {

int DeviceListFileRead(const PathArg& path, std::vector<DeviceListRecord>& records,
                       uint32_t* errOut) {
  records.clear();
  uint32_t size = 0, attributes = 0;
  if (const int rc = FileQueryInfo(path, &size, &attributes, errOut); rc != kLibSuccess) return rc;
  if (size > kDeviceListMaxBytes) {
    ErrOutStore(errOut, platform::kErrorInsufficientBuffer);
    return kLibBadArgument;
  }
  if (size <= kDeviceListEmptyBytes || size < kDeviceListRecordBytes) return kLibSuccess;

  records.resize(size / kDeviceListRecordBytes);
  uint32_t count = 0;
  const int rc =
      RecordFileReadRun(path, kDeviceListRecordBytes, kRunReadAll, &count, records.data(),
                        static_cast<uint32_t>(records.size()) * kDeviceListRecordBytes, errOut);
  if (rc < 0) {
    records.clear();
    return rc;
  }
  records.resize(std::min<size_t>(count, records.size()));
  return kLibSuccess;
}

}  // namespace kestrin
