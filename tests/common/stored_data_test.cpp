#include "common/stored_data.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::TempDir;
using testing::WriteWholeFile;

TEST(StoredDataTest, NamesOfSearchLogsAndDeviceFiles) {
  EXPECT_EQ(ScanFileName(3, 7, kScanLogSuffix), "Scan307.log");
  EXPECT_EQ(ScanFileName(5, 12, kScanReportSuffix), "Scan512.report");
  EXPECT_EQ(ScanFileName(0, 0, kScanLogSuffix), "Scan0.log");
  const unsigned char mac[6] = {0x00, 0x0a, 0xFF, 0x10, 0x01, 0xbc};
  EXPECT_EQ(DeviceFileName(mac, ".name.dev"), "00-0A-FF-10-01-BC.name.dev");
}

TEST(StoredDataTest, EverySearchLogAndReportIsDeletedAndNothingElse) {
  TempDir dir;
  for (int slot = 0; slot <= 5; ++slot) {
    for (int month = 0; month <= 12; ++month) {
      WriteWholeFile(dir.File(ScanFileName(slot, month, kScanLogSuffix)), "l");
      WriteWholeFile(dir.File(ScanFileName(slot, month, kScanReportSuffix)), "r");
    }
  }
  const char* others[] = {"Scan6.log", "Scan113.log", "Scan101.his", "Holdvane.log",
                          "ScanNow.date"};
  for (const char* other : others) WriteWholeFile(dir.File(other), "o");

  ScanFilesDeleteAll(dir.Path());
  EXPECT_FALSE(FileExists(dir.File("Scan0.log")));
  EXPECT_FALSE(FileExists(dir.File("Scan512.report")));
  EXPECT_FALSE(FileExists(dir.File("Scan101.log")));
  for (const char* other : others) EXPECT_TRUE(FileExists(dir.File(other))) << other;
}

}  // namespace
}  // namespace kestrin
