#pragma once
// The files that go with one device, all in the Devs folder and named by its MAC
// ("%02X-%02X-%02X-%02X-%02X-%02X") and a suffix: its name record and mail settings, its host
// resource snapshots with their monthly histories, its printer and UPS counters with their day
// files and yearly histories, and the FTP and HTTP service answers.

#include <cstdint>
#include <string>
#include <vector>

#include "common/stored_device_index.h"

namespace kestrin {

// Every per-device file name of a MAC (6 bytes).
std::vector<std::string> DeviceFileNames(const uint8_t* mac);

// The names among `names` (a listing of the Devs folder) that are per-device files of a MAC that
// `macs` holds, in the listing's order.
std::vector<std::string> DeviceFilesAmong(const std::vector<std::string>& names,
                                          const StoredDeviceIndex& macs);

// Deletes every per-device file of the MAC; missing ones are skipped. Runs under DataLock: the
// service-answer files are written only by a search, which holds it too.
void DeviceFilesDelete(const uint8_t* mac);

}  // namespace kestrin
