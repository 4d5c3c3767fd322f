// The white list applied on request to the stored alert devices.

#include "engine/store/white_list_apply.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/alert_device_record.h"
#include "common/stamp.h"
#include "common/white_list_path.h"
#include "engine/core/log.h"
#include "engine/service/command_work.h"
#include "engine/store/alert_list_build.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_list_write.h"
#include "platform/codepage.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/engine_config.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::MacName;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

class WhiteListApplyTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Three stored alert devices; the third has no address left.
    std::vector<DeviceListRecord> list;
    std::string alerts;
    for (uint8_t mac : {0x31, 0x32, 0x33}) {
      DeviceListRecord record = StoredRecord(mac, mac == 0x33 ? 0 : mac, 0x40000300u + mac);
      if (mac == 0x33) std::strcpy(record.addressText, "0.0.0.0");
      list.push_back(record);
      AlertSlots slots;
      slots[kSlotDnsName] = MacName(mac, ".lab");
      AlertRecordAppend(record, slots, alerts);
    }
    list.push_back(StoredRecord(0x34, 34, 0x40000334));  // a registered device
    list.back().registration = kRegistrationRegular;
    WriteDeviceList(list);
    WriteWholeFile(Project("alert_dev.List"), alerts);
    WriteWholeFile(Devs(MacName(0x31, ".name.dev")), std::string(600, '\x5A'));
  }
};

TEST_F(WhiteListApplyTest, NamedAlertDevicesLeaveTheListAndAreMarked) {
  RegisterWhiteList(
      "1020000000031,3Tanaka\r\n"
      "2198.18.0.50,2198.18.0.50\r\n"  // nobody
      "2198.18.0.50,1020000000032,3Suzuki\r\n"
      "20.0.0.0\r\n");  // the device without address has that text, but no address
  const uint32_t before = StampNowSeconds();
  WhiteListApply();
  const uint32_t after = StampNowSeconds();

  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].head.mac[5], 0x33);
  EXPECT_EQ(alerts[0].slots[kSlotDnsName], MacName(0x33, ".lab"));

  const std::vector<DeviceListRecord> list = ReadDeviceList();
  ASSERT_EQ(list.size(), 4u);
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].registration, kRegistrationApplied);
    EXPECT_GE(list[i].whiteListedAt, before);
    EXPECT_LE(list[i].whiteListedAt, after);
  }
  EXPECT_EQ(list[2].registration, kRegistrationAlert);
  EXPECT_EQ(list[2].whiteListedAt, 0u);
  EXPECT_EQ(list[3].registration, kRegistrationRegular);

  // The administrator name reaches an existing ".name.dev" only, in a zero-filled field.
  std::string names(600, '\x5A');
  names.replace(224, 40, std::string("Tanaka") + std::string(34, '\0'));
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x31, ".name.dev"))), names);
  EXPECT_FALSE(FileExists(Devs(MacName(0x32, ".name.dev"))));
}

// A device list written before new ids were checked against the stored devices may give one id
// to two devices: the device the white list names is marked, by its id and its MAC, and the other
// device of its id stays an alert device.
TEST_F(WhiteListApplyTest, AnIdOfTwoDevicesMarksOnlyTheNamedOne) {
  DeviceListRecord earlier = StoredRecord(0x35, 35, 0x40000332);  // 0x32's id, first in the list
  std::vector<DeviceListRecord> list = ReadDeviceList();
  list.insert(list.begin(), earlier);
  WriteDeviceList(list);
  RegisterWhiteList("1020000000032\r\n");
  WhiteListApply();

  const std::vector<DeviceListRecord> devices = ReadDeviceList();
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(devices[0].mac[5], 0x35);
  EXPECT_EQ(devices[0].registration, kRegistrationAlert);
  EXPECT_EQ(devices[0].whiteListedAt, 0u);
  EXPECT_EQ(devices[2].mac[5], 0x32);
  EXPECT_EQ(devices[2].registration, kRegistrationApplied);
}

TEST_F(WhiteListApplyTest, NothingNamedChangesNoFile) {
  const std::string alerts = ReadWholeFile(Project("alert_dev.List"));
  const std::string list = ReadWholeFile(Install("device_list.all"));
  RegisterWhiteList("1020000000099\r\n2198.18.0.99\r\n");
  WhiteListApply();
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), alerts);
  EXPECT_EQ(ReadWholeFile(Install("device_list.all")), list);
}

TEST_F(WhiteListApplyTest, LastAlertWhiteListedDeletesTheFile) {
  RegisterWhiteList("1020000000031\r\n1020000000032\r\n1020000000033\r\n");
  WhiteListApply();
  EXPECT_FALSE(FileExists(Project("alert_dev.List")));
}

// An alert list the engine cannot read whole (a record whose length is damaged, which no walk can
// pass, or one larger than the engine reads) is left as it is: a rewrite from what was read would
// lose every record after the damage. Nothing is marked in the device list either, and the answer
// says that nothing was applied, where it said "applied".
TEST_F(WhiteListApplyTest, AnAlertListItCannotReadWholeAnswersFailure) {
  std::string two;
  for (uint8_t mac : {0x31, 0x32}) {
    AlertRecordAppend(StoredRecord(mac, mac, 0x40000300u + mac), AlertSlots{}, two);
  }
  DeviceListRecord bad = StoredRecord(0x33, 33, 0x40000333);
  bad.alertLength = 0;
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a damaged length",
       [&] {
         WriteWholeFile(Project("alert_dev.List"),
                        two + std::string(reinterpret_cast<const char*>(&bad), 296) +
                            std::string(60, 'x') + two);
       }},
      {"larger than the engine reads",
       [&] {
         WriteWholeFile(Project("alert_dev.List"), two);
         ASSERT_EQ(::truncate(Project("alert_dev.List").c_str(), off_t{kAlertListMaxBytes} + 1), 0);
       }},
  };
  RegisterWhiteList("1020000000031\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::string file = ReadWholeFile(Project("alert_dev.List"));
    const std::string devices = ReadWholeFile(Install("device_list.all"));
    EXPECT_EQ(WhiteListApply(), kWhiteListAlertListRefused);
    EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), file);
    EXPECT_EQ(ReadWholeFile(Install("device_list.all")), devices);
  }
}

// An alert list whose last record is cut short keeps its whole records (the file as it was set
// aside), and the white list applies to them.
TEST_F(WhiteListApplyTest, AnAlertListCutShortAtItsEndIsAppliedToItsWholeRecords) {
  const std::string file = ReadWholeFile(Project("alert_dev.List")) + "x";
  WriteWholeFile(Project("alert_dev.List"), file);
  RegisterWhiteList("1020000000031\r\n");
  EXPECT_EQ(WhiteListApply(), kWhiteListApplied);
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List.1.bad")), file);
  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].head.mac[5], 0x32);
  EXPECT_EQ(ReadDeviceList()[0].registration, kRegistrationApplied);
}

// The list is the source of the administrator of a device it white-listed: a name changed in the
// list reaches the device at the next application and at the next search, though the device left
// the alert list long ago. A device made regular by hand keeps the name it has.
TEST_F(WhiteListApplyTest, AChangedAdministratorReachesTheDevicesTheListWhiteListed) {
  std::vector<DeviceListRecord> list = ReadDeviceList();
  list[0].registration = kRegistrationWhiteListed;  // 0x31, by a search
  list[1].registration = kRegistrationApplied;      // 0x32, by an application
  WriteDeviceList(list);
  std::string alerts;
  AlertRecordAppend(list[2], AlertSlots{}, alerts);  // they left the alert list
  WriteWholeFile(Project("alert_dev.List"), alerts);
  DeviceNameRecord names{};
  FieldCopy(names.administratorName, "Old");
  for (uint8_t mac : {0x31, 0x32, 0x34}) WriteNames(mac, names);
  RegisterWhiteList(
      "1020000000031,3Tanaka\r\n"
      "2198.18.0.50,3Suzuki\r\n"
      "1020000000034,3Sato\r\n");
  EXPECT_EQ(WhiteListApply(), kWhiteListApplied);
  EXPECT_STREQ(ReadNames(0x31).administratorName, "Tanaka");
  EXPECT_STREQ(ReadNames(0x32).administratorName, "Suzuki");
  EXPECT_STREQ(ReadNames(0x34).administratorName, "Old");

  // A search that sees the device gives it the name of the line as it reads now.
  RegisterWhiteList("1020000000031,3Ito\r\n");
  DeviceEntry& device = AddDevice(0x31, 31);
  device.storedState = kStoredSeen;
  device.registration = kRegistrationWhiteListed;
  device.deviceId = list[0].deviceId;
  FieldCopy(device.texts.administratorName, "Tanaka");
  AlertListBuild();
  DeviceListWrite();
  EXPECT_EQ(SearchCounts.newlyWhiteListed, 0u);
  EXPECT_STREQ(ReadNames(0x31).administratorName, "Ito");
}

// A registered list the engine cannot read (under the service's unit, one in a home folder or in
// /tmp is out of its sight; here a file that is gone or a link) white-lists nothing, and says so:
// the log names the list and the error, at every search and every application, and the
// application's result carries the read's code for the manager.
TEST_F(WhiteListApplyTest, AWhiteListThatCannotBeReadIsTold) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"gone", [&] { ::unlink(dir.File("white.txt").c_str()); }},
      {"a link",
       [&] {
         ::unlink(dir.File("white.txt").c_str());
         WriteWholeFile(dir.File("elsewhere.txt"), "1020000000031\r\n1020000000032\r\n");
         ASSERT_EQ(::symlink(dir.File("elsewhere.txt").c_str(), dir.File("white.txt").c_str()), 0);
       }},
  };
  const std::string told = " The white list " + dir.File("white.txt") + " cannot be read (";
  int logged = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterWhiteList("1020000000031\r\n1020000000032\r\n");
    c.make();
    const std::string alerts = ReadWholeFile(Project("alert_dev.List"));
    uint32_t error = 0;
    EXPECT_LT(WhiteListApply(&error), 0);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), alerts);

    DeviceCount = 0;
    AddDevice(0x31, 31);
    AlertListBuild();
    EXPECT_EQ(SearchCounts.newlyWhiteListed, 0u);
    const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
    size_t lines = 0;
    for (size_t at = 0; (at = log.find(told, at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(logged += 2)) << log;
  }
  EngineLogForgetFolder();
}

TEST_F(WhiteListApplyTest, NoWhiteListRegisteredDoesNothing) {
  const std::string alerts = ReadWholeFile(Project("alert_dev.List"));
  WhiteListApply();
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), alerts);
}

TEST_F(WhiteListApplyTest, TheEngineCommandRunsIt) {
  RegisterWhiteList("1020000000031\r\n1020000000032\r\n1020000000033\r\n");
  CommandWorkDefaults().whiteListApply(nullptr);
  EXPECT_FALSE(FileExists(Project("alert_dev.List")));
}

// The administrator names of a white list come out right in Shift_JIS whatever editor wrote the
// list: Shift_JIS, UTF-8 with and without a byte order mark, UTF-16 of either byte order with its
// mark, and EUC-JP with enough kanji to be told from Shift_JIS.
TEST_F(WhiteListApplyTest, AdministratorNamesAreRightInEveryEncodingTheListTakes) {
  // "山田太郎" for the first device; a line for nobody gives EUC-JP its kanji.
  const std::string utf8 =
      "1020000000031,3\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\r\n"
      "2198.18.0.50,3\xE4\xBD\x90\xE8\x97\xA4\xE8\x8A\xB1\xE5\xAD\x90\xE7\xB5\x8C\xE7\x90\x86"
      "\xE9\x83\xA8\r\n";
  const auto utf16 = [&utf8](bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Shift_JIS", platform::Utf8ToCp932(utf8)},
      {"UTF-8", utf8},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
      {"UTF-16LE with BOM", utf16(false)},
      {"UTF-16BE with BOM", utf16(true)},
      {"EUC-JP",
       "1020000000031,3\xBB\xB3\xC5\xC4\xC2\xC0\xCF\xBA\r\n"
       "2198.18.0.50,3\xBA\xB4\xC6\xA3\xB2\xD6\xBB\xD2\xB7\xD0\xCD\xFD\xC9\xF4\r\n"},
  };
  const std::string yamadaTaro = "\x8E\x52\x93\x63\x91\xBE\x98\x59";  // in Shift_JIS
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    RegisterWhiteList(c.bytes);
    WhiteListApply();
    std::string names(600, '\x5A');
    names.replace(224, 40, yamadaTaro + std::string(40 - yamadaTaro.size(), '\0'));
    EXPECT_EQ(ReadWholeFile(Devs(MacName(0x31, ".name.dev"))), names);
    EXPECT_EQ(ReadDeviceList()[0].registration, kRegistrationApplied);
  }
}

// Half-width katakana of a Shift_JIS list read as UTF-8 or as EUC-JP would become other letters
// (and "?" in Shift_JIS): a list that reads as Shift_JIS as well as the others is Shift_JIS,
// however many such names it holds.
TEST_F(WhiteListApplyTest, HalfWidthKatakanaNamesOfAShiftJisListAreKept) {
  const std::string yuki = "\xD5\xB7", takahashi = "\xC0\xB6\xCA\xBC";  // ﾕｷ, ﾀｶﾊｼ
  const std::string two = "1020000000031,3" + yuki + "\r\n1020000000032,3" + takahashi + "\r\n";
  std::string more;
  for (int i = 0; i < 12; ++i) more += "2198.18.1." + std::to_string(i) + ",3" + takahashi + "\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"two names", two}, {"many names", two + more}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    WriteWholeFile(Devs(MacName(0x32, ".name.dev")), std::string(600, '\x5A'));
    RegisterWhiteList(c.bytes);
    WhiteListApply();
    for (const auto& [mac, name] : {std::pair{0x31, yuki}, std::pair{0x32, takahashi}}) {
      std::string names(600, '\x5A');
      names.replace(224, 40, name + std::string(40 - name.size(), '\0'));
      EXPECT_EQ(ReadWholeFile(Devs(MacName(static_cast<uint8_t>(mac), ".name.dev"))), names);
    }
  }
}

}  // namespace
}  // namespace kestrin
