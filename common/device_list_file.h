#pragma once
// The bounded whole read of "device_list.all" that every reader in the engine goes through, so
// that a list longer than kDeviceListMaxRecords is refused in one place and the same way.

#include <cstdint>
#include <vector>

#include "common/device_list_record.h"
#include "common/path_arg.h"

namespace kestrin {

// Reads the whole records of the list at `path` into `records`. Returns 0 with no records when the
// file holds no whole record (or kDeviceListEmptyBytes bytes or fewer); kLibBadArgument (error 122)
// with nothing read when it is longer than kDeviceListMaxBytes; the query's or read's negative code
// otherwise (kLibOpenFileNotFound when it is missing). A file that shrinks between the size query
// and the read gives the records read; one that grows gives the records of the size queried.
int DeviceListFileRead(const PathArg& path, std::vector<DeviceListRecord>& records,
                       uint32_t* errOut);

}  // namespace kestrin
