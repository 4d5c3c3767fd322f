// The bounded whole read of the device list: what it gives for short, full and too long lists,
// and for names a group member put in the list's place.

#include "common/device_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/lib_error.h"
#include "platform/win_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

class DeviceListFileTest : public ::testing::Test {
 protected:
  std::string List() const { return dir.File("device_list.all"); }

  // A list of `bytes` bytes whose first record carries the MAC 02-00-00-00-00-01 and whose
  // other bytes are zero (a sparse file).
  void WriteList(uint64_t bytes) const {
    DeviceListRecord first{};
    first.mac[0] = 0x02;
    first.mac[5] = 0x01;
    WriteWholeFile(List(), std::string(reinterpret_cast<const char*>(&first), sizeof first));
    ASSERT_EQ(::truncate(List().c_str(), static_cast<off_t>(bytes)), 0);
  }

  int Read(std::vector<DeviceListRecord>& records, uint32_t& error) const {
    error = 0;
    records.assign(3, DeviceListRecord{});  // whatever a caller held before
    return DeviceListFileRead(PathArg(List()), records, &error);
  }

  TempDir dir;
};

TEST_F(DeviceListFileTest, ReadsWholeRecordsUpToTheBoundAndRefusesALongerList) {
  const struct {
    const char* what;
    uint64_t bytes;
    int code;
    size_t records;
    uint32_t error;
  } cases[] = {
      {"304 bytes hold no record", 304, kLibSuccess, 0, 0},
      {"339 bytes hold no whole record", 339, kLibSuccess, 0, 0},
      {"two records and a part", 2 * 340 + 100, kLibSuccess, 2, 0},
      {"exactly the bound", 200000ull * 340, kLibSuccess, 200000, 0},
      {"one byte more", 200000ull * 340 + 1, kLibBadArgument, 0, 122},
      {"one record more", 200001ull * 340, kLibBadArgument, 0, 122},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteList(c.bytes);
    std::vector<DeviceListRecord> records;
    uint32_t error = 0;
    EXPECT_EQ(Read(records, error), c.code);
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(records.size(), c.records);
    if (!records.empty()) {
      EXPECT_EQ(records[0].mac[5], 0x01);
    }
  }
}

// Neither is read through: the reader neither waits on the FIFO nor reads what the link names.
TEST_F(DeviceListFileTest, AMissingListOrOneThatIsNoFileGivesNoRecords) {
  std::vector<DeviceListRecord> records;
  uint32_t error = 0;
  EXPECT_EQ(Read(records, error), kLibOpenFileNotFound);
  EXPECT_TRUE(records.empty());

  // A FIFO would hold a reader, a link would lead out of the folder to a file of any size.
  const std::string outside = dir.File("elsewhere");
  WriteWholeFile(outside, std::string(2 * 340, '\0'));
  const struct {
    const char* what;
    int (*place)(const std::string& list, const std::string& outside);
  } cases[] = {
      {"a FIFO",
       [](const std::string& list, const std::string&) { return ::mkfifo(list.c_str(), 0660); }},
      {"a link",
       [](const std::string& list, const std::string& outside) {
         return ::symlink(outside.c_str(), list.c_str());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(List().c_str());
    ASSERT_EQ(c.place(List(), outside), 0);
    Read(records, error);
    EXPECT_TRUE(records.empty());
  }
}

}  // namespace
}  // namespace kestrin
