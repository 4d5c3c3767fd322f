// The administrator list's core: which devices each mode lists and with what texts, the length
// rule of an edited name, and which names a save writes into the devices' .name.dev records.

#include "manager/dialogs/admin_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/text_field.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {
namespace {

struct Device {
  uint32_t id;
  uint32_t scan;  // the search that first stored it
  uint16_t group;
  uint16_t hub;
  uint8_t lastMacByte;
  const char* address;
  const char* admin;  // null: no .name.dev
  uint8_t listed;     // byte 5 of .name.dev
  const char* dns;
};

class AdminListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("Devs").c_str(), 0700), 0);
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.File("Install"));
    manager.folders.devs = platform::Utf8ToUtf16(dir.File("Devs"));
    manager.record = ControlRecordDefaults(1000);
    GroupRecord& group = manager.record.groups[0];
    group.switchCount = 1;
    group.switches[0] = SwitchSlotDefaults();
    group.switches[0].switchId = 1;
    SetFieldText(group.switches[0].name, "Core");
    manager.view.selectedSwitchId = 1;
  }

  std::string NameDev(uint8_t last) {
    char name[32];
    std::snprintf(name, sizeof name, "Devs/00-00-5E-00-53-%02X.name.dev", last);
    return dir.File(name);
  }

  void Store(const std::vector<Device>& devices) {
    std::string list;
    for (const Device& d : devices) {
      DeviceListRecord record{};
      record.deviceId = d.id;
      record.registeredAt = d.scan;
      record.groupId = d.group;
      record.switchNumber = d.hub;
      const uint8_t mac[6] = {0x00, 0x00, 0x5E, 0x00, 0x53, d.lastMacByte};
      std::memcpy(record.mac, mac, 6);
      SetFieldText(record.addressText, d.address);
      list.append(reinterpret_cast<const char*>(&record), sizeof record);
      if (d.admin == nullptr) continue;
      DeviceNameRecord names{};
      names.serverInfoState = d.listed;
      SetFieldText(names.administratorName, d.admin);
      SetFieldText(names.dnsName, d.dns);
      SetFieldText(names.osText, "kept");
      WriteWholeFile(NameDev(d.lastMacByte),
                     std::string(reinterpret_cast<const char*>(&names), sizeof names));
    }
    WriteWholeFile(dir.File("Install/device_list.all"), list);
  }

  // The administrator field (+224, 40 bytes) of a device's .name.dev as stored.
  std::string AdminField(uint8_t last) { return ReadWholeFile(NameDev(last)).substr(224, 40); }

  TempDir dir;
  FakeManagerUi ui;
  Manager manager{ui};
};

const std::vector<Device> kDevices = {
    {11, 500, 1, 1, 0x01, "198.18.0.11", "Sato", 1, "pc11.example.net"},
    {12, 600, 1, 1, 0x02, "198.18.0.12", "", 9, ""},
    {13, 500, 1, 1, 0x03, "198.18.0.13", "Ito", 0, "unlisted"},  // byte 5 is 0
    {14, 500, 1, 1, 0x04, "198.18.0.14", nullptr, 0, ""},        // no .name.dev
    {15, 500, 7, 9, 0x05, "198.18.0.15", "Abe", 1, ""},          // group and hub gone
    {16, 500, 1, 1, 0x06, "0.0.0.0", "Mori", 1, ""},  // its address taken by another device
};

std::vector<uint32_t> Ids(const AdminList& list) {
  std::vector<uint32_t> ids;
  for (const AdminListRow& row : list.rows) ids.push_back(row.deviceId);
  return ids;
}

TEST_F(AdminListTest, SelectedHubListsItsListedDevicesEditable) {
  Store(kDevices);
  const AdminList list = AdminListOpen(manager, DialogParams{0, 0, 0});
  EXPECT_TRUE(list.editable);
  EXPECT_TRUE(list.canSave);
  EXPECT_TRUE(list.title.empty());
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{11, 12, 16}));
  const AdminListRow& first = list.rows[0];
  EXPECT_EQ(first.texts[0], u"Sato");
  EXPECT_EQ(first.texts[1], u"Group1");
  EXPECT_EQ(first.texts[2], u"Core");
  EXPECT_EQ(first.texts[3], u"198.18.0.11");
  EXPECT_EQ(first.texts[4], u"00:00:5E:00:53:01");
  EXPECT_EQ(first.texts[5], u"pc11.example.net");
  EXPECT_EQ(list.rows[1].texts[5], u"-----");
  // An address that is not known is left empty, as in the device lists.
  EXPECT_EQ(list.rows[2].texts[3], u"");
}

TEST_F(AdminListTest, SearchHistoryListsThatSearchsDevicesReadOnly) {
  Store(kDevices);
  AdminList list = AdminListOpen(manager, DialogParams{500, 0, 0});
  EXPECT_FALSE(list.editable);
  EXPECT_FALSE(list.canSave);
  EXPECT_EQ(list.title, u"検索履歴 - 全新規デバイス");
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{11, 15, 16}));
  // A device whose group and hub are gone still shows, with dashes for both.
  EXPECT_EQ(list.rows[1].texts[1], u"-----");
  EXPECT_EQ(list.rows[1].texts[2], u"-----");

  list = AdminListOpen(manager, DialogParams{kAdminScanSwitchMode, 9, 500});
  EXPECT_EQ(list.title, u"検索履歴 - スイッチングハブ別新規デバイス");
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{15}));
}

TEST_F(AdminListTest, EachNameThatStillExistsIsShown) {
  Store({
      {21, 500, 1, 1, 0x21, "198.18.0.21", "Sato", 1, ""},  // both there
      {22, 500, 1, 9, 0x22, "198.18.0.22", "Abe", 1, ""},   // the hub is gone
      {23, 500, 7, 1, 0x23, "198.18.0.23", "Ito", 1, ""},   // the group is gone
  });
  const AdminList list = AdminListOpen(manager, DialogParams{500, 0, 0});
  ASSERT_EQ(Ids(list), (std::vector<uint32_t>{21, 22, 23}));
  const struct {
    std::u16string group;
    std::u16string hub;
  } expected[] = {{u"Group1", u"Core"}, {u"Group1", u"-----"}, {u"-----", u"-----"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.rows[i].texts[1], expected[i].group);
    EXPECT_EQ(list.rows[i].texts[2], expected[i].hub);
  }
}

TEST_F(AdminListTest, ADeviceWhoseRecordIsCutShortIsLeftOut) {
  Store({
      {31, 500, 1, 1, 0x31, "198.18.0.31", "Sato", 1, ""},
      {32, 500, 1, 1, 0x32, "198.18.0.32", "Abe", 1, ""},
  });
  // Byte 5 and the name are there, but not the whole record.
  WriteWholeFile(NameDev(0x32), ReadWholeFile(NameDev(0x32)).substr(0, 599));
  EXPECT_EQ(Ids(AdminListOpen(manager, DialogParams{0, 0, 0})), (std::vector<uint32_t>{31}));
}

TEST_F(AdminListTest, WithoutTheDeviceListNothingCanBeSaved) {
  const AdminList list = AdminListOpen(manager, DialogParams{0, 0, 0});
  EXPECT_TRUE(list.rows.empty());
  EXPECT_FALSE(list.canSave);
}

TEST_F(AdminListTest, EditedNamesOfMoreThan38BytesAreRefused) {
  DialogRefusal refusal;
  EXPECT_TRUE(AdminNameAccept(std::u16string(38, u'a'), refusal));
  EXPECT_TRUE(AdminNameAccept(std::u16string(19, u'山'), refusal));
  EXPECT_FALSE(AdminNameAccept(std::u16string(39, u'a'), refusal));
  EXPECT_EQ(refusal.text, u"管理者名は、38 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_FALSE(AdminNameAccept(std::u16string(20, u'山'), refusal));
}

TEST_F(AdminListTest, SaveWritesRealChangesOnly) {
  Store(kDevices);
  const AdminList list = AdminListOpen(manager, DialogParams{0, 0, 0});
  DialogRefusal failure;
  // Only the case of ASCII letters changed: nothing is saved.
  EXPECT_EQ(AdminListSave(manager, list, {u"SATO", u"", u"Mori"}, failure), kDialogCancelled);
  EXPECT_EQ(AdminField(0x01), std::string("Sato") + std::string(36, '\0'));

  const std::string before = ReadWholeFile(NameDev(0x01));
  EXPECT_EQ(AdminListSave(manager, list, {u"Sato", u"鈴木", u""}, failure), kDialogOk);
  EXPECT_TRUE(failure.text.empty());
  EXPECT_EQ(ReadWholeFile(NameDev(0x01)), before);
  EXPECT_EQ(AdminField(0x02), platform::Utf16ToCp932(u"鈴木") + std::string(36, '\0'));
  // A cleared name is a change, saved as an empty field.
  EXPECT_EQ(AdminField(0x06), std::string(40, '\0'));
  // Everything else of the record stays.
  EXPECT_EQ(ReadWholeFile(NameDev(0x06)).substr(368, 4), "kept");
}

TEST_F(AdminListTest, ARecordThatCannotBeRewrittenIsTold) {
  Store(kDevices);
  const AdminList list = AdminListOpen(manager, DialogParams{0, 0, 0});
  // Someone put a FIFO where the record was: it is never opened, and the save says so.
  ASSERT_EQ(::unlink(NameDev(0x01).c_str()), 0);
  ASSERT_EQ(::mkfifo(NameDev(0x01).c_str(), 0600), 0);
  ::unlink(NameDev(0x02).c_str());  // a record that is gone is left alone
  DialogRefusal failure;
  EXPECT_EQ(AdminListSave(manager, list, {u"Kato", u"Ueda", u"Mori"}, failure), kDialogOk);
  EXPECT_EQ(failure.kind, MessageKind::kError);
  EXPECT_NE(failure.text.find(u"00-00-5E-00-53-01.name.dev"), std::u16string::npos);
  EXPECT_FALSE(FileExists(NameDev(0x02)));
}

}  // namespace
}  // namespace kestrin::testing
