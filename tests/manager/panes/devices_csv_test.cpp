// The CSV exports of the found devices, read back by Python's csv module with its cp932 codec:
// the fields of each line, quoting and formula neutralising, devices without names or without a
// registered hub, and the failures an administrator must hear of.

#include "manager/panes/devices_csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/stored_data.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "platform/process_spawn.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FakeManagerUi;
using testing::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Reads a CSV file as Python's csv module (strict) reads it from code page 932, and hands the
// rows back in UTF-8.
constexpr char kReadCsv[] = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='cp932') as f:
    rows = list(csv.reader(f, strict=True))
with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:
    out.write('\x1e'.join('\x1f'.join(row) for row in rows))
)";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

Rows PythonCsvRows(const std::string& csvPath, const std::string& outPath) {
  pid_t pid = 0;
  if (platform::ProcessSpawn({"/usr/bin/python3", "-c", kReadCsv, csvPath, outPath}, {}, pid) !=
      0) {
    ADD_FAILURE() << "python3 could not be started";
    return {};
  }
  EXPECT_EQ(platform::ProcessWait(pid), 0) << "python's csv module refused the file";
  const std::string text = testing::ReadWholeFile(outPath);
  Rows rows;
  if (text.empty()) return rows;
  for (const std::string& row : Split(text, '\x1e')) rows.push_back(Split(row, '\x1f'));
  return rows;
}

struct Device {
  uint16_t switchNumber;
  uint8_t status;
  uint8_t firstStoredNow;
  uint8_t registration;
  uint32_t seenCount;
  const char* firstSeen;
  const char* lastAlive;
  const char* address;
  uint8_t mac[6];
};

struct Names {
  std::string administrator;  // code page 932
  std::string dns;
  std::string os;
  std::string netbios;
};

class DevicesCsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("Devs").c_str(), 0700), 0);
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.File("Install"));
    manager.folders.devs = platform::Utf8ToUtf16(dir.File("Devs"));
    // Two registered hubs: 5 in the first group, 7 in the second.
    manager.record.groupCount = 2;
    AddHub(0, 1, 5, "hub-A,east");
    AddHub(1, 2, 7, "=HUB2");
  }

  void AddHub(int group, uint16_t groupId, uint16_t switchId, const char* name) {
    GroupRecord& g = manager.record.groups[group];
    g.groupId = groupId;
    SwitchSlot& slot = g.switches[g.switchCount++];
    slot.switchId = switchId;
    std::strcpy(slot.name, name);
  }

  void WriteDevices(const std::vector<Device>& devices, const std::string& tail = {}) {
    std::string bytes;
    for (const Device& d : devices) {
      DeviceListRecord record{};
      record.switchNumber = d.switchNumber;
      record.status = d.status;
      record.firstStoredNow = d.firstStoredNow;
      record.registration = d.registration;
      record.seenCount = d.seenCount;
      std::strcpy(record.firstSeenText, d.firstSeen);
      std::strcpy(record.lastAliveText, d.lastAlive);
      std::strcpy(record.addressText, d.address);
      std::memcpy(record.mac, d.mac, 6);
      bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    testing::WriteWholeFile(dir.File("Install/device_list.all"), bytes + tail);
  }

  std::string NamePath(const uint8_t (&mac)[6]) {
    unsigned char copy[6];
    std::memcpy(copy, mac, 6);
    return dir.File("Devs/" + DeviceFileName(copy, kDeviceNameSuffix));
  }

  void WriteNames(const uint8_t (&mac)[6], const Names& names) {
    DeviceNameRecord record{};
    std::memcpy(record.administratorName, names.administrator.data(), names.administrator.size());
    std::memcpy(record.dnsName, names.dns.data(), names.dns.size());
    std::memcpy(record.osText, names.os.data(), names.os.size());
    std::memcpy(record.netbiosName, names.netbios.data(), names.netbios.size());
    testing::WriteWholeFile(NamePath(mac),
                            std::string(reinterpret_cast<const char*>(&record), sizeof record));
  }

  // Exports into out.csv and returns the file's bytes.
  std::string ExportBytes(int switchId) {
    const std::string path = dir.File("out.csv");
    uint32_t error = 0;
    const int result =
        switchId == kAllSwitches
            ? ExportAllDevicesCsv(manager, platform::Utf8ToUtf16(path), &error)
            : ExportSwitchDevicesCsv(manager, switchId, platform::Utf8ToUtf16(path), &error);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(testing::FileExists(path));
    return testing::ReadWholeFile(path);
  }

  // Exports into out.csv and reads it back with Python.
  Rows Export(int switchId) {
    ExportBytes(switchId);
    return PythonCsvRows(dir.File("out.csv"), dir.File("rows.txt"));
  }

  TempDir dir;
  FakeManagerUi ui;
  Manager manager{ui};
};

constexpr uint8_t kMac1[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr uint8_t kMac2[6] = {0xAA, 0xBB, 0xCC, 0x0D, 0x0E, 0x0F};
constexpr uint8_t kMac3[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x03};
constexpr uint8_t kMac4[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x04};

TEST_F(DevicesCsvTest, FourDevicesOnTwoHubsReadBackFieldByField) {
  WriteDevices({
      {5,
       1,
       1,
       0,
       3,
       "2024/01/02 03:04:05",
       "2024/02/03 04:05:06",
       "198.18.0.10",
       {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {7,
       3,
       0,
       2,
       10,
       "2023/12/31 23:59:59",
       "2024/01/01 00:00:00",
       "198.18.0.11",
       {0xAA, 0xBB, 0xCC, 0x0D, 0x0E, 0x0F}},
      // No ".name.dev".
      {5,
       4,
       0,
       0,
       0,
       "2024/03/01 12:00:00",
       "2024/03/01 12:00:00",
       "198.18.0.12",
       {0x02, 0x00, 0x00, 0x00, 0x00, 0x03}},
      // On hub 9, which is not registered; its address was taken by another device.
      {9,
       6,
       0,
       8,
       4294967295u,
       "2024/04/01 00:00:00",
       "2024/04/02 00:00:00",
       "0.0.0.0",
       {0x02, 0x00, 0x00, 0x00, 0x00, 0x04}},
  });
  WriteNames(kMac1, {platform::Utf16ToCp932(u"山田, 太郎"), "pc1.example", "Windows 10", "PC1"});
  WriteNames(kMac2, {"say \"hi\"", "-cmd", "Linux\r\nx", "@SUM"});
  // A name cut in its record between the two bytes of a character.
  WriteNames(kMac4, {"ab\x82", "+1", "", "=A1"});

  // Without an OS text or a class, the OS reads "未確認" as in the device lists; an address that is
  // not known is empty.
  const Rows all = {
      {"hub-A,east", "稼働中", "新規", "アラート", "3", "2024/01/02 03:04:05",
       "2024/02/03 04:05:06", "198.18.0.10", "00:11:22:33:44:55", "山田, 太郎", "pc1.example",
       "Windows 10", "PC1"},
      {"'=HUB2", "停止中", "既存", "正規", "10", "2023/12/31 23:59:59", "2024/01/01 00:00:00",
       "198.18.0.11", "AA:BB:CC:0D:0E:0F", "say \"hi\"", "'-cmd", "Linux\r\nx", "'@SUM"},
      {"hub-A,east", "IPアドレス無し", "既存", "アラート", "0", "2024/03/01 12:00:00",
       "2024/03/01 12:00:00", "198.18.0.12", "02:00:00:00:00:03", "", "", "未確認", ""},
      {"-----", "スイッチ未起動", "既存", "正規", "4294967295", "2024/04/01 00:00:00",
       "2024/04/02 00:00:00", "", "02:00:00:00:00:04", "ab?", "'+1", "未確認", "'=A1"},
  };
  EXPECT_EQ(Export(kAllSwitches), all);

  // One hub: its devices in the list's order, without the hub's name.
  const Rows hub5 = {
      {"稼働中", "新規", "アラート", "3", "2024/01/02 03:04:05", "2024/02/03 04:05:06",
       "198.18.0.10", "00:11:22:33:44:55", "山田, 太郎", "pc1.example", "Windows 10", "PC1"},
      {"IPアドレス無し", "既存", "アラート", "0", "2024/03/01 12:00:00", "2024/03/01 12:00:00",
       "198.18.0.12", "02:00:00:00:00:03", "", "", "未確認", ""},
  };
  EXPECT_EQ(Export(5), hub5);

  // The lines end in CR LF, in code page 932.
  const std::string bytes = testing::ReadWholeFile(dir.File("out.csv"));
  const std::string head = platform::Utf16ToCp932(u"稼働中,新規,");
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  const std::string tail = platform::Utf16ToCp932(u",,未確認,\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(DevicesCsvTest, EveryStatusHasItsText) {
  const char* const texts[] = {"スイッチ未起動", "稼働中",         "停止中",        "停止中",
                               "IPアドレス無し", "IPアドレス無効", "スイッチ未起動"};
  std::vector<Device> devices;
  for (uint8_t status = 0; status < 7; ++status) {
    devices.push_back({5, status, 0, 1, 0, "", "", "", {0, 0, 0, 0, 0, status}});
  }
  WriteDevices(devices);
  const Rows rows = Export(5);
  ASSERT_EQ(rows.size(), 7u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i][0], texts[i]);
    EXPECT_EQ(rows[i][2], "正規");
  }
}

TEST_F(DevicesCsvTest, AHubWithoutDevicesOrNoDeviceListGivesAnEmptyFile) {
  // No device list at all (no search yet).
  EXPECT_EQ(ExportBytes(kAllSwitches), "");
  // Devices on other hubs only, and a trailing piece of a record; an earlier export is replaced.
  WriteDevices({{5, 1, 0, 0, 0, "", "", "198.18.0.10", {0, 0, 0, 0, 0, 1}}}, "partial");
  EXPECT_NE(ExportBytes(5), "");
  EXPECT_EQ(ExportBytes(7), "");
}

TEST_F(DevicesCsvTest, ALinkedNameFileIsNotFollowed) {
  // A group member puts a link to another file where a device's names are read.
  WriteDevices({{5, 1, 0, 0, 0, "", "", "198.18.0.10", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}}});
  WriteNames(kMac2, {"secret", "secret", "secret", "secret"});
  ASSERT_EQ(::symlink(NamePath(kMac2).c_str(), NamePath(kMac1).c_str()), 0);
  const Rows rows = Export(5);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][8], "");
  EXPECT_EQ(rows[0][11], "");
}

TEST_F(DevicesCsvTest, FailuresAreReportedAndNothingHangs) {
  uint32_t error = 0;
  // The chosen folder does not exist.
  EXPECT_LT(ExportAllDevicesCsv(manager, platform::Utf8ToUtf16(dir.File("none/out.csv")), &error),
            0);
  // A link or a FIFO in place of the device list is not read.
  const std::string list = dir.File("Install/device_list.all");
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), list.c_str()), 0);
  testing::WriteWholeFile(dir.File("elsewhere"), std::string(340, '\0'));
  EXPECT_LT(ExportAllDevicesCsv(manager, platform::Utf8ToUtf16(dir.File("out.csv")), &error), 0);
  ASSERT_EQ(::unlink(list.c_str()), 0);
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
  EXPECT_LT(ExportAllDevicesCsv(manager, platform::Utf8ToUtf16(dir.File("out.csv")), &error), 0);
  EXPECT_FALSE(testing::FileExists(dir.File("out.csv")));
}

// The device list is read whole, as far as the engine reads it (200,000 devices): a longer one,
// which the engine leaves alone too, is refused rather than exported cut or held whole however
// large someone made it. The lists are sparse and hold no device of hub 5.
TEST_F(DevicesCsvTest, ADeviceListLongerThanTheEngineReadsIsRefused) {
  const struct Case {
    uint32_t records;
    int result;
    uint32_t error;
  } cases[] = {{200000, 0, 0}, {200001, -8, 122}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const std::string list = dir.File("Install/device_list.all");
    std::remove(dir.File("out.csv").c_str());
    std::remove(list.c_str());
    testing::WriteWholeFile(list, "");
    ASSERT_EQ(::truncate(list.c_str(), off_t{c.records} * 340), 0);
    uint32_t error = 0;
    EXPECT_EQ(
        ExportSwitchDevicesCsv(manager, 5, platform::Utf8ToUtf16(dir.File("out.csv")), &error),
        c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(testing::FileExists(dir.File("out.csv")), c.result == 0);
  }
}

TEST(CsvFieldTest, QuotesAndNeutralises) {
  struct Case {
    std::string text;
    std::string field;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@x", "'@x"},
      {"=a,b", "\"'=a,b\""},
      {"a=b", "a=b"},
      // A lead byte at the end, a byte that is no character, and half-width katakana.
      {"x\x82", "x?"},
      {"\x80\xA0\xFD", "???"},
      {"\xB1\xB2", "\xB1\xB2"},
      {"\x82\xA0", "\x82\xA0"},
      // A pair that names no character.
      {"a\x85\x40"
       "b",
       "a?b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvField(c.text), c.field);
  }
}

}  // namespace
}  // namespace kestrin
