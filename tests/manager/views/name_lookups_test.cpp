// The names of the scan detail: from the settings record and the switch status table first, then
// from the registration histories and the OUI list, "-----" when nothing is known.

#include "manager/views/name_lookups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "tests/manager/engine_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace testing;

class NameLookupsTest : public ::testing::Test {
 protected:
  NameLookupsTest() {
    AddGroup(record, 1, "Office", {{{10, 0, 0, 1}, 5, "core"}, {{10, 0, 0, 2}, 6, "virt", 1}});
    const std::string path = dir.Path();
    folder = std::u16string(path.begin(), path.end());
  }

  // A groups_list.reg record (56 bytes) and a switch_list.reg record (104 bytes).
  static std::string GroupHistory(uint16_t id, const std::string& name) {
    std::string bytes(56, '\0');
    Put16(bytes, 0, id);
    PutText(bytes, 16, name);
    return bytes;
  }
  static std::string SwitchHistory(uint16_t group, uint16_t id, const std::string& name) {
    std::string bytes(104, '\0');
    Put16(bytes, 0, group);
    Put16(bytes, 2, id);
    PutText(bytes, 64, name);
    return bytes;
  }

  TempDir dir;
  ControlRecord record{};
  std::u16string folder;
};

TEST_F(NameLookupsTest, GroupAndHubNames) {
  WriteWholeFile(dir.File("groups_list.reg"), GroupHistory(1, "Old office") +
                                                  GroupHistory(3, "Removed") +
                                                  GroupHistory(3, "Removed later"));
  WriteWholeFile(dir.File("switch_list.reg"), SwitchHistory(1, 9, "gone") +
                                                  SwitchHistory(2, 9, "other group") +
                                                  SwitchHistory(1, 5, "old name"));
  EXPECT_EQ(GroupNameById(record, folder, 1), "Office");
  EXPECT_EQ(GroupNameById(record, folder, 3), "Removed");
  EXPECT_EQ(GroupNameById(record, folder, 4), "-----");
  EXPECT_EQ(SwitchNameById(record, folder, 1, 5), "core");
  EXPECT_EQ(SwitchNameById(record, folder, 1, 9), "gone");
  EXPECT_EQ(SwitchNameById(record, folder, 2, 9), "other group");
  EXPECT_EQ(SwitchNameById(record, folder, 2, 5), "-----");
}

TEST_F(NameLookupsTest, WithoutHistoriesNamesAreUnknown) {
  EXPECT_EQ(GroupNameById(record, folder, 3), "-----");
  EXPECT_EQ(SwitchNameById(record, folder, 1, 9), "-----");
  // A history shorter than one record is no history.
  WriteWholeFile(dir.File("groups_list.reg"), GroupHistory(3, "Removed").substr(0, 55));
  EXPECT_EQ(GroupNameById(record, folder, 3), "-----");
}

TEST_F(NameLookupsTest, VendorsAndModelsOfHubs) {
  WriteWholeFile(dir.File("oui.txt"),
                 "00-1C-14   (hex)\t\tVMware, Inc.\r\n001C14     (base 16)\t\tVMware, Inc.\r\n");
  SwitchStatusTable switches;
  switches.rows.resize(2);
  switches.rows[0].entry.switchNumber = 5;
  switches.rows[0].vendor = "Netgear";
  switches.rows[0].model = "GS724T";
  switches.rows[1].entry.switchNumber = 6;
  switches.rows[1].entry.isVirtual = 1;
  const uint8_t mac[6] = {0x00, 0x1C, 0x14, 1, 2, 3};
  const uint8_t unknown[6] = {0x02, 0, 0, 1, 2, 3};
  EXPECT_EQ(SwitchVendorText(switches, folder, 5, mac), "Netgear");
  EXPECT_EQ(SwitchVendorText(switches, folder, 6, mac), "-----");         // virtual: no OUI
  EXPECT_EQ(SwitchVendorText(switches, folder, 9, mac), "VMware, Inc.");  // not registered
  EXPECT_EQ(SwitchVendorText(switches, folder, 9, unknown), "-----");
  switches.rows[0].vendor.clear();
  EXPECT_EQ(SwitchVendorText(switches, folder, 5, mac), "VMware, Inc.");
  EXPECT_EQ(SwitchModelText(switches, 5), "GS724T");
  EXPECT_EQ(SwitchModelText(switches, 6), "-----");
  EXPECT_EQ(SwitchModelText(switches, 9), "-----");
}

}  // namespace
}  // namespace kestrin
