// The stored-data maintenance after a change of the settings or the registrations.

#include "engine/store/stored_data_maintain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/alert_device_record.h"
#include "common/control_file.h"
#include "common/control_record.h"
#include "common/stamp.h"
#include "engine/core/locks.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"
#include "engine/core/timer_schedule.h"
#include "tests/engine/store/maintain_fixture.h"

namespace kestrin {
namespace {

using testing::DeviceFiles;
using testing::FileExists;
using testing::MacName;
using testing::ReadWholeFile;
using testing::Seconds;
using testing::WriteWholeFile;

TEST(TimerAfterRereadTest, HeldTimeOrTheReadOneMovedOn) {
  const uint32_t now = Seconds("20250715103700");
  struct Case {
    const char* name;
    uint8_t on;
    uint16_t basis;
    uint8_t code;
    uint32_t readNext;
    uint32_t expected;
  };
  // The engine holds: on, every 15 minutes, next at 10:45.
  const uint32_t held = Seconds("20250715104500");
  const Case cases[] = {
      {"unchanged settings keep the held time over the file's", kOptionOn, kTimerBasisMinutes, 1,
       Seconds("20250715120000"), held},
      {"switched off: the file's time", kOptionOff, kTimerBasisMinutes, 1,
       Seconds("20250701000000"), Seconds("20250701000000")},
      {"minutes, 30 minutes ahead: brought forward, past, the next slot", kOptionOn,
       kTimerBasisMinutes, 3, Seconds("20250715110700"), Seconds("20250715110000")},
      {"minutes, three hours ahead: 90 minutes earlier", kOptionOn, kTimerBasisMinutes, 3,
       Seconds("20250715133700"), Seconds("20250715120700")},
      {"hours, two hours past: the next slot after now", kOptionOn, kTimerBasisHours, 2,
       Seconds("20250715083700"), Seconds("20250715130000")},
      {"hours, ahead: stays", kOptionOn, kTimerBasisHours, 2, Seconds("20250715113000"),
       Seconds("20250715113000")},
      {"hour of day, past: that hour of the next day", kOptionOn, kTimerBasisHourOfDay, 6,
       Seconds("20250714060000"), Seconds("20250716060000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlRecord before = ControlRecordDefaults(1000);
    before.timerSearch = kOptionOn;
    before.timerBasis = kTimerBasisMinutes;
    before.timerInterval = 1;
    before.nextTimerSearch = held;
    ControlRecord read = before;
    read.timerSearch = c.on;
    read.timerBasis = c.basis;
    read.timerInterval = c.code;
    read.nextTimerSearch = c.readNext;
    EXPECT_EQ(TimerAfterReread(before, read, now), c.expected);
  }
}

// Hubs 198.18.1.<number>, so a hub's key is 0xC6120100 + its number.
SwitchSlot Hub(uint16_t number) {
  SwitchSlot hub = SwitchSlotDefaults();
  const uint8_t address[4] = {198, 18, 1, static_cast<uint8_t>(number)};
  std::memcpy(hub.address, address, 4);
  hub.mask[0] = hub.mask[1] = hub.mask[2] = 255;
  hub.switchId = number;
  std::strcpy(hub.name, "hub");
  return hub;
}

std::string KeyName(uint16_t number, const char* suffix) {
  char name[48];
  std::snprintf(name, sizeof name, "C61201%02X%s", number, suffix);
  return name;
}

std::vector<uint16_t> HubList(const DeviceListRecord& record) {
  std::vector<uint16_t> hubs;
  for (size_t i = 0; i < record.hubCount; ++i) hubs.push_back(record.switchNumbers[i]);
  // The list is closed up: nothing is left behind its end.
  for (size_t i = record.hubCount; i < 26; ++i) EXPECT_EQ(record.switchNumbers[i], 0u);
  return hubs;
}

class StoredDataMaintainTest : public testing::MaintainTest {
 protected:
  void SetUp() override {
    MaintainTest::SetUp();
    // Group 1 with hubs 7 and 8, group 2 with hubs 21, 22 and 23, group 3 with hub 31.
    settings = ControlRecordDefaults(1000);
    settings.groupCount = 3;
    settings.groups[2].groupId = 3;
    std::strcpy(settings.groups[2].name, "Group3");
    const std::vector<std::vector<uint16_t>> hubs = {{7, 8}, {21, 22, 23}, {31}};
    for (size_t g = 0; g < hubs.size(); ++g) {
      settings.groups[g].switchCount = static_cast<uint8_t>(hubs[g].size());
      for (size_t s = 0; s < hubs[g].size(); ++s) settings.groups[g].switches[s] = Hub(hubs[g][s]);
    }
    EngineSettings = settings;
    SwitchTableBuild();
    SaveSettings(settings);

    for (uint16_t number : {7, 8, 21, 22, 23, 31}) HubFilesMake(number);
  }

  void SaveSettings(const ControlRecord& record) const {
    ASSERT_EQ(ControlFileWrite(PathArg(Install("KestrinBase.ctl")), record, nullptr), 0);
  }

  // Every stored file of a hub, named by hand.
  std::vector<std::string> HubFiles(uint16_t number) const {
    std::vector<std::string> paths;
    for (const char* suffix :
         {".SW.BASE", ".SW.DEVS", ".SW.LINK", ".SW.IFINDEX", ".SW.OCTETS", ".SW.TRAFFIC"}) {
      paths.push_back(Devs(KeyName(number, suffix)));
    }
    for (int month = 1; month <= 12; ++month) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".SW.IFINDEX.%02d.his", month);
      paths.push_back(Log(KeyName(number, suffix)));
      std::snprintf(suffix, sizeof suffix, ".SW.TRAFFIC.%02d.his", month);
      paths.push_back(Log(KeyName(number, suffix)));
    }
    char name[32];
    std::snprintf(name, sizeof name, "newdev_view.%05u.list", number);
    paths.push_back(Project(name));
    std::snprintf(name, sizeof name, "%05u.swh", number);
    paths.push_back(Abcd(name));
    return paths;
  }

  std::string HubFolder(uint16_t group, uint16_t number) const {
    char name[16];
    std::snprintf(name, sizeof name, "%05u/%05u", group, number);
    return Base(name);
  }

  void HubFilesMake(uint16_t number) const {
    for (const std::string& path : HubFiles(number)) Touch(path);
    const uint16_t group = number < 20 ? 1 : number < 30 ? 2 : 3;
    MakeFolders(HubFolder(group, number));
    Touch(HubFolder(group, number) + "/data");
  }

  void WriteLists(const std::vector<DeviceListRecord>& devices) const {
    WriteDeviceList(devices);
    std::string alerts;
    for (const DeviceListRecord& head : devices) {
      AlertSlots slots;
      slots[kSlotNetbiosName] = "HOST";
      ASSERT_TRUE(AlertRecordAppend(head, slots, alerts));
    }
    WriteWholeFile(Project("alert_dev.List"), alerts);
    for (const DeviceListRecord& device : devices) {
      for (const std::string& name : DeviceFiles(device.mac[5])) Touch(Devs(name));
    }
  }

  // The records of both lists, which must agree.
  std::vector<DeviceListRecord> Lists() const {
    const std::vector<DeviceListRecord> list = ReadDeviceList();
    const std::vector<AlertRecord> alerts = ReadAlerts();
    EXPECT_EQ(list.size(), alerts.size());
    for (size_t i = 0; i < std::min(list.size(), alerts.size()); ++i) {
      // Bytes 8..143, from the status to the end of the list of hubs.
      const auto* listBytes = reinterpret_cast<const uint8_t*>(&list[i]);
      const auto* alertBytes = reinterpret_cast<const uint8_t*>(&alerts[i].head);
      EXPECT_EQ(std::memcmp(listBytes + 8, alertBytes + 8, 136), 0) << i;
      EXPECT_EQ(alerts[i].slots[kSlotNetbiosName], "HOST");
    }
    return list;
  }

  // A device of the stored lists on hub `number` of `group`, listing `hubs`.
  static DeviceListRecord Device(uint8_t macLast, uint16_t group, uint16_t number,
                                 std::initializer_list<uint16_t> hubs) {
    DeviceListRecord record = StoredRecord(macLast, macLast, 0x40000000u + macLast);
    record.groupId = group;
    record.switchNumber = number;
    record.hubCount = static_cast<uint8_t>(hubs.size());
    std::memset(record.switchNumbers, 0, sizeof record.switchNumbers);
    size_t i = 0;
    for (uint16_t hub : hubs) record.switchNumbers[i++] = hub;
    return record;
  }

  static MailslotMessage Request(char item, uint16_t group, uint16_t number, uint16_t newGroup,
                                 uint16_t newNumber) {
    MailslotMessage request{};
    request.letter = 'S';
    request.subCode = '4';
    request.third = item;
    request.fourth = '0';
    request.body.storedChange.groupId = group;
    request.body.storedChange.switchNumber = number;
    request.body.storedChange.newGroupId = newGroup;
    request.body.storedChange.newSwitchNumber = newNumber;
    return request;
  }

  ControlRecord settings;
  const uint32_t now = Seconds("20250715103700");
};

TEST_F(StoredDataMaintainTest, SettingsChangeKeepsTheHeldTimerAndTheSwitchTable) {
  EngineSettings.timerSearch = kOptionOn;
  EngineSettings.timerBasis = kTimerBasisMinutes;
  EngineSettings.timerInterval = 1;
  EngineSettings.nextTimerSearch = Seconds("20250715104500");
  ControlRecord saved = EngineSettings;
  saved.nextTimerSearch = Seconds("20250715093000");  // the file's older time
  std::strcpy(saved.siteName, "Renamed site");
  saved.groups[0].switchCount = 1;  // a registration change is not taken in mode 0
  saved.groups[0].switches[1] = SwitchSlot{};
  SaveSettings(saved);

  StoredDataMaintainAt(kMaintainSettings, Request('1', 0, 0, 0, 0), now);

  EXPECT_STREQ(EngineSettings.siteName, "Renamed site");
  EXPECT_EQ(EngineSettings.nextTimerSearch, Seconds("20250715104500"));
  EXPECT_EQ(SwitchCount, 6);

  // Switched to every 3 hours with a time two hours past: the next slot after now.
  saved.timerBasis = kTimerBasisHours;
  saved.timerInterval = 2;
  saved.nextTimerSearch = Seconds("20250715083700");
  SaveSettings(saved);
  StoredDataMaintainAt(kMaintainSettings, Request('1', 0, 0, 0, 0), now);
  EXPECT_EQ(EngineSettings.nextTimerSearch, Seconds("20250715130000"));

  // A record that cannot be read leaves the held one.
  ASSERT_EQ(::unlink(Install("KestrinBase.ctl").c_str()), 0);
  std::strcpy(EngineSettings.siteName, "Held");
  StoredDataMaintainAt(kMaintainSettings, Request('1', 0, 0, 0, 0), now);
  EXPECT_STREQ(EngineSettings.siteName, "Held");
  EXPECT_EQ(EngineSettings.nextTimerSearch, Seconds("20250715130000"));
}

TEST_F(StoredDataMaintainTest, ARunningSearchNeverSeesTheSettingsOrTheTableChange) {
  ControlRecord saved = settings;
  std::strcpy(saved.siteName, "After the search");
  saved.groupCount = 1;
  SaveSettings(saved);

  std::unique_lock<std::mutex> search(DataLock);  // a search runs
  std::thread request(
      [this] { StoredDataMaintainAt(kMaintainRegistration, Request('H', 1, 7, 0, 0), now); });
  // However long the search runs, what it reads stays as it was.
  bool unchanged = true;
  for (int turn = 0; turn < 20; ++turn) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unchanged = unchanged && std::strcmp(EngineSettings.siteName, "After the search") != 0 &&
                SwitchCount == 6;
  }
  search.unlock();
  request.join();
  EXPECT_TRUE(unchanged);
  EXPECT_STREQ(EngineSettings.siteName, "After the search");
  EXPECT_EQ(SwitchCount, 2);
}

TEST_F(StoredDataMaintainTest, HubRemovalTakesItsDevicesFilesAndNumber) {
  WriteLists(
      {Device(0x51, 1, 7, {7, 8}), Device(0x52, 1, 8, {8, 7, 21}), Device(0x53, 2, 21, {21})});
  ControlRecord saved = settings;
  saved.groups[0].switches[0] = saved.groups[0].switches[1];
  saved.groups[0].switches[1] = SwitchSlot{};
  saved.groups[0].switchCount = 1;
  SaveSettings(saved);

  StoredDataMaintainAt(kMaintainRegistration, Request('F', 1, 7, 0, 0), now);

  const std::vector<DeviceListRecord> lists = Lists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].mac[5], 0x52);
  EXPECT_EQ(HubList(lists[0]), (std::vector<uint16_t>{8, 21}));
  EXPECT_EQ(lists[1].mac[5], 0x53);
  EXPECT_EQ(HubList(lists[1]), (std::vector<uint16_t>{21}));
  for (const std::string& name : DeviceFiles(0x51)) EXPECT_FALSE(FileExists(Devs(name))) << name;
  for (const std::string& name : DeviceFiles(0x52)) EXPECT_TRUE(FileExists(Devs(name))) << name;

  for (const std::string& path : HubFiles(7)) EXPECT_FALSE(FileExists(path)) << path;
  for (const std::string& path : HubFiles(8)) EXPECT_TRUE(FileExists(path)) << path;
  EXPECT_FALSE(FileExists(HubFolder(1, 7)));
  EXPECT_TRUE(FileExists(HubFolder(1, 8) + "/data"));

  EXPECT_EQ(SwitchCount, 5);
  for (int i = 0; i < SwitchCount; ++i) EXPECT_NE(+SwitchTable[i].switchNumber, 7);
}

// Files are named by MAC alone: a hub's removal drops its device's record, but the files of that
// MAC stay while a record of it under another hub stays, or while the alert list, which could not
// be read whole, may still hold one.
TEST_F(StoredDataMaintainTest, HubRemovalKeepsTheFilesOfAMacThatARecordStillHolds) {
  struct Case {
    const char* name;
    bool otherRecord;    // a second record of the MAC, on hub 21 of group 2
    bool alertsDamaged;  // the alert list's second record's length damaged
    bool filesKept;
  };
  const Case cases[] = {
      {"a record of the MAC on another hub stays", true, false, true},
      {"the alert list could not be read", false, true, true},
      {"no record of the MAC stays", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DeviceListRecord> devices = {Device(0x51, 1, 7, {7}), Device(0x53, 2, 21, {21})};
    if (c.otherRecord) {
      DeviceListRecord second = Device(0x51, 2, 21, {21});
      second.deviceId = 0x40000099u;
      devices.push_back(second);
    }
    WriteLists(devices);
    if (c.alertsDamaged) {
      std::string alerts = ReadWholeFile(Project("alert_dev.List"));
      // The second record starts where the first one's length (its first two bytes) ends it;
      // a length far past any record there is damage inside the list.
      const size_t second = static_cast<uint8_t>(alerts[0]) | static_cast<uint8_t>(alerts[1]) << 8;
      ASSERT_LT(second + 1, alerts.size());
      alerts[second] = '\xFF';
      alerts[second + 1] = '\x7F';
      WriteWholeFile(Project("alert_dev.List"), alerts);
    }
    SaveSettings(settings);

    StoredDataMaintainAt(kMaintainRegistration, Request('F', 1, 7, 0, 0), now);

    const std::vector<DeviceListRecord> list = ReadDeviceList();
    ASSERT_EQ(list.size(), devices.size() - 1);
    for (const DeviceListRecord& record : list) EXPECT_NE(record.switchNumber, 7);
    for (const std::string& name : DeviceFiles(0x51)) {
      EXPECT_EQ(FileExists(Devs(name)), c.filesKept) << name;
    }
    for (const std::string& name : DeviceFiles(0x53)) EXPECT_TRUE(FileExists(Devs(name))) << name;
    HubFilesMake(7);
  }
}

TEST_F(StoredDataMaintainTest, GroupRemovalTakesAllItsHubs) {
  WriteLists({Device(0x61, 2, 21, {21}), Device(0x62, 2, 23, {23, 7}),
              Device(0x63, 1, 7, {7, 22, 8, 23, 21}), Device(0x64, 3, 31, {31})});
  // One of the group's hub folders is a link a group member put there: the folder it points at
  // is not emptied.
  ::mkdir(Outside("hub22").c_str(), 0770);
  Touch(Outside("hub22/data"));
  ASSERT_EQ(::unlink(HubFolder(2, 22).append("/data").c_str()), 0);
  ASSERT_EQ(::rmdir(HubFolder(2, 22).c_str()), 0);
  ASSERT_EQ(::symlink(Outside("hub22").c_str(), HubFolder(2, 22).c_str()), 0);
  ControlRecord saved = settings;
  saved.groups[1] = saved.groups[2];
  saved.groups[2] = GroupRecord{};
  saved.groupCount = 2;
  SaveSettings(saved);

  StoredDataMaintainAt(kMaintainRegistration, Request('B', 2, 0, 0, 0), now);

  const std::vector<DeviceListRecord> lists = Lists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].mac[5], 0x63);
  EXPECT_EQ(HubList(lists[0]), (std::vector<uint16_t>{7, 8}));
  EXPECT_EQ(lists[1].mac[5], 0x64);
  EXPECT_EQ(HubList(lists[1]), (std::vector<uint16_t>{31}));
  for (uint8_t mac : {0x61, 0x62}) {
    for (const std::string& name : DeviceFiles(mac)) EXPECT_FALSE(FileExists(Devs(name))) << name;
  }

  for (uint16_t number : {21, 22, 23}) {
    for (const std::string& path : HubFiles(number)) EXPECT_FALSE(FileExists(path)) << path;
  }
  for (uint16_t number : {7, 8, 31}) {
    for (const std::string& path : HubFiles(number)) EXPECT_TRUE(FileExists(path)) << path;
  }
  EXPECT_FALSE(FileExists(Base("00002")));
  EXPECT_TRUE(FileExists(HubFolder(1, 7) + "/data"));
  EXPECT_EQ(ReadWholeFile(Outside("hub22/data")), "kept");
  EXPECT_EQ(SwitchCount, 3);
}

TEST_F(StoredDataMaintainTest, HubMoveTakesItsFilesAndRegroupsOnlyItsDevices) {
  const std::vector<DeviceListRecord> before = {
      Device(0x71, 1, 7, {7, 21}), Device(0x72, 1, 8, {8, 7}), Device(0x73, 2, 21, {21, 7})};
  WriteLists(before);
  WriteWholeFile(HubFolder(1, 7) + "/data", "moved data");
  Touch(HubFolder(1, 7) + "/second");
  ::mkdir(Outside("target").c_str(), 0770);
  ASSERT_EQ(::symlink(Outside("target").c_str(), (HubFolder(1, 7) + "/link").c_str()), 0);
  ControlRecord saved = settings;
  saved.groups[1].switches[3] = saved.groups[0].switches[0];
  saved.groups[1].switchCount = 4;
  saved.groups[0].switches[0] = saved.groups[0].switches[1];
  saved.groups[0].switches[1] = SwitchSlot{};
  saved.groups[0].switchCount = 1;
  SaveSettings(saved);

  StoredDataMaintainAt(kMaintainRegistration, Request('G', 1, 7, 2, 7), now);

  EXPECT_EQ(ReadWholeFile(HubFolder(2, 7) + "/data"), "moved data");
  EXPECT_TRUE(FileExists(HubFolder(2, 7) + "/second"));
  EXPECT_FALSE(FileExists(HubFolder(2, 7) + "/link"));
  EXPECT_FALSE(FileExists(HubFolder(1, 7)));
  EXPECT_TRUE(FileExists(Outside("target")));
  for (const std::string& path : HubFiles(7)) EXPECT_TRUE(FileExists(path)) << path;

  const std::vector<DeviceListRecord> lists = Lists();
  ASSERT_EQ(lists.size(), 3u);
  DeviceListRecord regrouped = before[0];
  regrouped.groupId = 2;
  EXPECT_EQ(std::memcmp(&lists[0], &regrouped, sizeof regrouped), 0);
  EXPECT_EQ(std::memcmp(&lists[1], &before[1], sizeof before[1]), 0);
  EXPECT_EQ(std::memcmp(&lists[2], &before[2], sizeof before[2]), 0);
  for (const std::string& name : DeviceFiles(0x71)) EXPECT_TRUE(FileExists(Devs(name))) << name;

  int inGroup2 = 0;
  for (int i = 0; i < SwitchCount; ++i) inGroup2 += SwitchTable[i].groupId == 2 ? 1 : 0;
  EXPECT_EQ(inGroup2, 4);
}

TEST_F(StoredDataMaintainTest, HubMoveOntoItsOwnFolderChangesNothing) {
  WriteLists({Device(0x71, 1, 7, {7}), Device(0x72, 1, 8, {8})});
  WriteWholeFile(HubFolder(1, 7) + "/data", "stays");
  const std::string list = ReadWholeFile(Install("device_list.all"));
  const std::string alerts = ReadWholeFile(Project("alert_dev.List"));

  StoredDataMaintainAt(kMaintainRegistration, Request('G', 1, 7, 1, 7), now);

  EXPECT_EQ(ReadWholeFile(HubFolder(1, 7) + "/data"), "stays");
  EXPECT_EQ(ReadWholeFile(Install("device_list.all")), list);
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), alerts);
}

TEST_F(StoredDataMaintainTest, HubMoveIntoALinkedFolderMovesNothing) {
  WriteWholeFile(HubFolder(1, 7) + "/data", "stays");
  ::mkdir(Outside("elsewhere").c_str(), 0770);
  MakeFolders(Base("00002"));
  ASSERT_EQ(::symlink(Outside("elsewhere").c_str(), HubFolder(2, 7).c_str()), 0);

  StoredDataMaintainAt(kMaintainRegistration, Request('G', 1, 7, 2, 7), now);

  EXPECT_EQ(ReadWholeFile(HubFolder(1, 7) + "/data"), "stays");
  EXPECT_FALSE(FileExists(Outside("elsewhere/data")));
}

TEST_F(StoredDataMaintainTest, ShortOrMissingListsAndEmptyIdsChangeNothing) {
  WriteWholeFile(Install("device_list.all"), std::string(300, '\7'));
  StoredDataMaintainAt(kMaintainRegistration, Request('F', 1, 7, 0, 0), now);
  EXPECT_EQ(ReadWholeFile(Install("device_list.all")), std::string(300, '\7'));
  EXPECT_FALSE(FileExists(Project("alert_dev.List")));

  // A removal without a hub number would drop every device without a hub: it is refused.
  WriteLists({Device(0x81, 1, 0, {})});
  StoredDataMaintainAt(kMaintainRegistration, Request('F', 1, 0, 0, 0), now);
  StoredDataMaintainAt(kMaintainRegistration, Request('B', 0, 0, 0, 0), now);
  EXPECT_EQ(Lists().size(), 1u);
}

TEST_F(StoredDataMaintainTest, LastDeviceRemovedDeletesBothLists) {
  WriteLists({Device(0x91, 1, 8, {8})});
  StoredDataMaintainAt(kMaintainRegistration, Request('F', 1, 8, 0, 0), now);
  EXPECT_FALSE(FileExists(Install("device_list.all")));
  EXPECT_FALSE(FileExists(Project("alert_dev.List")));
}

}  // namespace
}  // namespace kestrin
