#pragma once
// A Devs folder and a log folder for the detail views' tests, a device row of the linked-device
// view as the view would hold it, and writers of the files the views read.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/stamp.h"
#include "manager/dialogs/device_detail.h"
#include "manager/views/linked_device_view.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

// The test folders' paths are ASCII.
inline std::u16string U16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

inline uint32_t Seconds(const char* stamp) { return StampToSecondsA(stamp, kStampBaseYear); }

class DetailFixture {
 public:
  DetailFixture() {
    ::mkdir(dir_.File("Devs").c_str(), 0700);
    ::mkdir(dir_.File("log").c_str(), 0700);
    sources.devsFolder = U16(dir_.File("Devs"));
    sources.applicationLogFolder = U16(dir_.File("log"));
    sources.engineStatus = 0x03;  // present and ready
    row.mac[0] = 0x00;
    row.mac[1] = 0x1B;
    row.mac[2] = 0x2C;
    row.mac[3] = 0xA0;
    row.mac[4] = 0x0F;
    row.mac[5] = 0xE1;
    row.octets[0] = 198, row.octets[1] = 18, row.octets[2] = 4, row.octets[3] = 27;
    row.status = 1;
    for (std::string& text : row.texts) text = "-----";
  }

  // The path of the device's file with this suffix.
  std::string DeviceFile(const std::string& suffix) const {
    return dir_.File("Devs/00-1B-2C-A0-0F-E1" + suffix);
  }
  void WriteDeviceFile(const std::string& suffix, const std::string& bytes) const {
    WriteWholeFile(DeviceFile(suffix), bytes);
  }
  void WriteScanNow(const std::string& bytes) const {
    WriteWholeFile(dir_.File("log/ScanNow.date"), bytes);
  }
  std::string Outside(const std::string& name) const { return dir_.File(name); }

  LinkedDeviceRow row;
  DetailSources sources;

 private:
  TempDir dir_;
};

}  // namespace kestrin::testing
