#include "common/device_name_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/lib_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

constexpr char kName[] = "00-1C-14-AB-CD-EF.name.dev";

TEST(DeviceNameRecordTest, UpdateChangesOnlyTheCallersFields) {
  TempDir dir;
  const std::string path = dir.File(kName);
  WriteWholeFile(path, std::string(600, '\x5A'));
  ASSERT_EQ(DeviceNameUpdate(
                path, kDeviceNameSkipMissing,
                [](DeviceNameRecord& r, bool existed) {
                  EXPECT_TRUE(existed);
                  std::memset(r.administratorName, 0, sizeof r.administratorName);
                  std::strcpy(r.administratorName, "Sato");
                  return true;
                },
                nullptr),
            0);
  const std::string after = ReadWholeFile(path);
  ASSERT_EQ(after.size(), 600u);
  EXPECT_EQ(after.substr(0, 224), std::string(224, '\x5A'));
  EXPECT_EQ(after.substr(224, 40), "Sato" + std::string(36, '\0'));
  EXPECT_EQ(after.substr(264), std::string(336, '\x5A'));
}

TEST(DeviceNameRecordTest, MissingFileIsSkippedOrCreatedFromZeros) {
  TempDir dir;
  const std::string path = dir.File(kName);
  auto setVendor = [](DeviceNameRecord& r, bool existed) {
    EXPECT_FALSE(existed);
    std::strcpy(r.vendor, "Apple, Inc.");
    return true;
  };
  EXPECT_EQ(DeviceNameUpdate(path, kDeviceNameSkipMissing, setVendor, nullptr),
            kLibOpenFileNotFound);
  EXPECT_FALSE(FileExists(path));
  ASSERT_EQ(DeviceNameUpdate(path, kDeviceNameCreateMissing, setVendor, nullptr), 0);
  std::string expected(600, '\0');
  expected.replace(400, 11, "Apple, Inc.");
  EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST(DeviceNameRecordTest, ShortFileIsReadZeroFilledAndDecliningWritesNothing) {
  TempDir dir;
  const std::string path = dir.File(kName);
  WriteWholeFile(path, std::string(10, '\x01'));
  DeviceNameRecord read{};
  ASSERT_EQ(DeviceNameRead(path, read, nullptr), 0);
  EXPECT_EQ(read.serverInfoState, 1);
  EXPECT_EQ(read.readCommunity[0], 0);
  EXPECT_EQ(
      DeviceNameUpdate(
          path, kDeviceNameCreateMissing, [](DeviceNameRecord&, bool) { return false; }, nullptr),
      1);
  EXPECT_EQ(ReadWholeFile(path).size(), 10u);
}

TEST(DeviceNameRecordTest, ShortFileFailsWhenTheCallerNeedsTheWholeRecord) {
  TempDir dir;
  const std::string path = dir.File(kName);
  struct Case {
    size_t bytes;
    int result;
  };
  const Case cases[] = {{0, kLibShortRead}, {10, kLibShortRead}, {599, kLibShortRead}, {600, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteWholeFile(path, std::string(c.bytes, '\x01'));
    DeviceNameRecord read{};
    std::memset(&read, 0x77, sizeof read);
    EXPECT_EQ(DeviceNameRead(path, read, nullptr, DeviceNameShort::kFail), c.result);
    // A failed read leaves nothing of the file behind.
    EXPECT_EQ(read.serverInfoState, c.result == 0 ? 1 : 0);
    EXPECT_EQ(read.systemDescription[79], c.result == 0 ? 1 : 0);
  }
  ::unlink(path.c_str());
  DeviceNameRecord read{};
  EXPECT_EQ(DeviceNameRead(path, read, nullptr, DeviceNameShort::kFail), kLibOpenFileNotFound);
}

TEST(DeviceNameRecordTest, OnlyAWholeRecordLeftAsItWasIsNotWrittenAgain) {
  // A search rewrites every device's names; a record that stays the same keeps its file (no
  // replace, so the same inode), while a change, a short file or a missing one is still written.
  TempDir dir;
  const std::string path = dir.File(kName);
  auto inode = [&path] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  auto keep = [](DeviceNameRecord&, bool) { return true; };
  auto setState = [](DeviceNameRecord& r, bool) {
    r.serverInfoState = 9;
    return true;
  };

  ASSERT_EQ(DeviceNameUpdate(path, kDeviceNameCreateMissing, keep, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(path), std::string(600, '\0'));
  const ino_t created = inode();
  EXPECT_EQ(DeviceNameUpdate(path, kDeviceNameCreateMissing, keep, nullptr), 1);
  EXPECT_EQ(inode(), created);
  ASSERT_EQ(DeviceNameUpdate(path, kDeviceNameCreateMissing, setState, nullptr), 0);
  const ino_t changed = inode();
  EXPECT_NE(changed, created);
  EXPECT_EQ(DeviceNameUpdate(path, kDeviceNameCreateMissing, setState, nullptr), 1);
  EXPECT_EQ(inode(), changed);
  EXPECT_EQ(ReadWholeFile(path)[offsetof(DeviceNameRecord, serverInfoState)], 9);

  // Ten zero bytes read as a zero record: unchanged, but the file is made whole.
  WriteWholeFile(path, std::string(10, '\0'));
  ASSERT_EQ(DeviceNameUpdate(path, kDeviceNameCreateMissing, keep, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(path), std::string(600, '\0'));
}

TEST(DeviceNameRecordTest, LinksAndFifosAreNotWrittenThrough) {
  // Any member of the group may put a link or a FIFO where a device's file belongs; the engine
  // runs as root and must neither write through it nor hang on it.
  TempDir dir;
  const std::string target = dir.File("target");
  WriteWholeFile(target, "precious");
  const std::string link = dir.File(kName);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  auto change = [](DeviceNameRecord& r, bool) {
    r.serverInfoState = 9;
    return true;
  };
  EXPECT_LT(DeviceNameUpdate(link, kDeviceNameCreateMissing, change, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(target), "precious");
  DeviceNameRecord read{};
  EXPECT_LT(DeviceNameRead(link, read, nullptr), 0);

  const std::string fifo = dir.File("00-00-00-00-00-01.name.dev");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_LT(DeviceNameUpdate(fifo, kDeviceNameCreateMissing, change, nullptr), 0);
  EXPECT_LT(DeviceNameRead(fifo, read, nullptr), 0);
}

TEST(DeviceNameRecordTest, FolderReadsAsThePathReadDoes) {
  // The manager's lists read thousands of name files through one open folder: each as the read by
  // path takes it, and nothing but a regular file with one name is read.
  TempDir dir;
  const std::string devs = dir.File("Devs");
  ASSERT_EQ(::mkdir(devs.c_str(), 0770), 0);
  const unsigned char whole[6] = {0x00, 0x1C, 0x14, 0xAB, 0xCD, 0xEF};
  const unsigned char cut[6] = {0x00, 0x1C, 0x14, 0xAB, 0xCD, 0x01};
  const unsigned char linked[6] = {0x00, 0x1C, 0x14, 0xAB, 0xCD, 0x02};
  const unsigned char fifo[6] = {0x00, 0x1C, 0x14, 0xAB, 0xCD, 0x03};
  const unsigned char twoNames[6] = {0x00, 0x1C, 0x14, 0xAB, 0xCD, 0x04};
  const unsigned char missing[6] = {0x00, 0x1C, 0x14, 0xAB, 0xCD, 0x05};
  std::string record(600, '\0');
  record[offsetof(DeviceNameRecord, serverInfoState)] = 7;
  WriteWholeFile(devs + "/" + kName, record);
  WriteWholeFile(devs + "/00-1C-14-AB-CD-01.name.dev", record.substr(0, 300));
  WriteWholeFile(dir.File("elsewhere"), record);
  ASSERT_EQ(
      ::symlink(dir.File("elsewhere").c_str(), (devs + "/00-1C-14-AB-CD-02.name.dev").c_str()), 0);
  ASSERT_EQ(::mkfifo((devs + "/00-1C-14-AB-CD-03.name.dev").c_str(), 0600), 0);
  ASSERT_EQ(::link(dir.File("elsewhere").c_str(), (devs + "/00-1C-14-AB-CD-04.name.dev").c_str()),
            0);

  DeviceNameFolder folder;
  ASSERT_EQ(folder.Open(devs, nullptr), 0);
  // The folder stays the one opened: its names are read relative to it, not walked to again.
  ASSERT_EQ(::rename(devs.c_str(), dir.File("Moved").c_str()), 0);
  DeviceNameRecord read{};
  EXPECT_EQ(folder.Read(whole, read, nullptr, DeviceNameShort::kFail), 0);
  EXPECT_EQ(read.serverInfoState, 7);
  EXPECT_EQ(folder.Read(cut, read, nullptr, DeviceNameShort::kZeroFill), 0);
  EXPECT_EQ(read.serverInfoState, 7);
  EXPECT_EQ(folder.Read(cut, read, nullptr, DeviceNameShort::kFail), kLibShortRead);
  EXPECT_EQ(read.serverInfoState, 0);
  EXPECT_EQ(folder.Read(missing, read, nullptr), kLibOpenFileNotFound);
  for (const auto* refused : {&linked, &fifo, &twoNames}) {
    std::memset(&read, 0x77, sizeof read);
    EXPECT_LT(folder.Read(*refused, read, nullptr), 0);
    EXPECT_EQ(read.serverInfoState, 0);
  }

  DeviceNameFolder gone;
  EXPECT_EQ(gone.Open(devs, nullptr), kLibOpenPathNotFound);
  EXPECT_EQ(gone.Read(whole, read, nullptr), kLibOpenPathNotFound);
}

TEST(DeviceNameRecordTest, ConcurrentWritersLoseNoField) {
  // The search, the server monitors and white-list application each rewrite the whole record
  // for their own fields; none may undo another's change.
  TempDir dir;
  const std::string path = dir.File(kName);
  constexpr int kWriters = 6;
  constexpr int kRounds = 40;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&path, w] {
      for (int i = 0; i < kRounds; ++i) {
        DeviceNameUpdate(
            path, kDeviceNameCreateMissing,
            [w](DeviceNameRecord& r, bool) {
              ++r.reserved95[w];
              return true;
            },
            nullptr);
      }
    });
  }
  for (std::thread& t : writers) t.join();
  DeviceNameRecord read{};
  ASSERT_EQ(DeviceNameRead(path, read, nullptr), 0);
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(read.reserved95[w], kRounds) << w;
}

}  // namespace
}  // namespace kestrin
