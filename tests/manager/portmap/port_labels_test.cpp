// The port labels, the selection, the two context menus and the alert-check switch.

#include "manager/portmap/port_labels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/switch_port_files.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

TEST(PortLabelsTest, LabelsOfA24PortHubWithSixMoreInterfaces) {
  const PortSelection selection = PortSelectionOpen(24, 30);
  EXPECT_EQ(selection.kind, kPortNone);
  EXPECT_EQ(PortLabelText(selection, kPortPhysical, 0), u" 1");
  EXPECT_EQ(PortLabelText(selection, kPortPhysical, 23), u"24");
  EXPECT_EQ(PortLabelText(selection, kPortPhysical, 24), u"");
  EXPECT_FALSE(PortLabelUsed(selection, kPortPhysical, 24));
  EXPECT_EQ(PortLabelText(selection, kPortVirtual, 0), u" 1");
  EXPECT_EQ(PortLabelText(selection, kPortVirtual, 5), u" 6");
  EXPECT_EQ(PortLabelText(selection, kPortVirtual, 6), u"");
  // The first virtual label stands for the line after the 24 physical ports.
  EXPECT_EQ(PortLabelEntry(selection, kPortVirtual, 0), 24u);
  EXPECT_EQ(PortLabelEntry(selection, kPortPhysical, 7), 7u);
}

TEST(PortLabelsTest, FiftyLabelsAtMostAndNoVirtualPortsBelowN) {
  const PortSelection big = PortSelectionOpen(60, 60);
  EXPECT_EQ(PortLabelText(big, kPortPhysical, 49), u"50");
  EXPECT_FALSE(PortLabelUsed(big, kPortPhysical, 50));
  EXPECT_EQ(big.virtualCount, 0u);
  EXPECT_EQ(PortSelectionOpen(8, 4).virtualCount, 0u);
}

TEST(PortLabelsTest, SelectionColoursAndEntries) {
  PortSelection selection = PortSelectionOpen(24, 30);
  EXPECT_EQ(PortSelectedEntry(selection), 0u);  // nothing selected: entry 0
  EXPECT_EQ(PortLabelColour(selection, kPortPhysical, 0), kPortLabelColour);
  PortSelect(selection, kPortVirtual, 0);
  EXPECT_EQ(PortSelectedEntry(selection), 24u);
  EXPECT_EQ(PortLabelColour(selection, kPortVirtual, 0), kPortLabelSelectedColour);
  EXPECT_EQ(PortLabelColour(selection, kPortPhysical, 0), kPortLabelColour);
  EXPECT_TRUE(PortLabelSelected(selection, kPortVirtual, 0));
  EXPECT_FALSE(PortLabelSelected(selection, kPortPhysical, 0));
  EXPECT_EQ(kPortLabelColour, 0x00FF0000u);  // blue as 0x00BBGGRR
  EXPECT_EQ(kPortLabelSelectedColour, 0x000000FFu);
}

TEST(PortLabelsTest, StateMenuOffersTheOtherState) {
  const struct {
    uint8_t adminState;
    const char16_t* text;
    uint32_t newState;
  } cases[] = {
      {1, u"本ポートを[Disable]に変更する", 2},
      {2, u"本ポートを[Enable]に変更する", 1},
      {0, u"本ポートを[Enable]に変更する", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adminState);
    const PortStateMenu menu = PortStateMenuOf(c.adminState);
    EXPECT_EQ(menu.item.id, 5561u);
    EXPECT_EQ(menu.item.text, c.text);
    EXPECT_EQ(menu.newState, c.newState);
  }
}

TEST(PortLabelsTest, StateMenusOfAPortOfUnknownState) {
  // A SET left the state open: both states are offered.
  const std::vector<PortStateMenu> open = PortStateMenusOf(kPortAdminUnknown);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].newState, kPortEnable);
  EXPECT_EQ(open[1].newState, kPortDisable);
  // The hub did not give the state: nothing is offered.
  EXPECT_TRUE(PortStateMenusOf(0).empty());
  ASSERT_EQ(PortStateMenusOf(kPortDisable).size(), 1u);
  EXPECT_EQ(PortStateMenusOf(kPortDisable)[0].newState, kPortEnable);
}

TEST(PortLabelsTest, InfoMenuHoldsTheAlertItemOnlyWhileAPortIsShown) {
  auto menu = PortInfoMenuOf(1, false, 0);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].id, 5562u);
  EXPECT_EQ(menu[0].text, u"差分表示に切り替えます");
  menu = PortInfoMenuOf(0, true, 0);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].text, u"総量表示に切り替えます");
  EXPECT_EQ(menu[1].id, 0u);
  EXPECT_EQ(menu[2].id, 5563u);
  EXPECT_EQ(menu[2].text, u"警告確認を無効にします");
  EXPECT_EQ(PortInfoMenuOf(0, true, 1)[2].text, u"警告確認を有効にします");
  EXPECT_EQ(PortCounterModeSwitched(1), 0u);
  EXPECT_EQ(PortCounterModeSwitched(0), 1u);
}

class AlertCheckTest : public ::testing::Test {
 protected:
  std::u16string Path() const { return platform::Utf8ToUtf16(path); }
  uint8_t ByteSeven(uint32_t entry) const {
    return static_cast<uint8_t>(testing::ReadWholeFile(path).at(entry * 148 + 7));
  }
  testing::TempDir dir;
  std::string path = dir.File("C6120005.SW.TRAFFIC");
};

TEST_F(AlertCheckTest, SwitchingTwiceReturnsTheByteToZero) {
  std::string bytes(44400, '\0');
  bytes[3 * 148] = 0x11;  // the ifIndex of record 3, kept as it was
  testing::WriteWholeFile(path, bytes);
  uint8_t alertCheck = 0;
  ASSERT_EQ(PortAlertCheckSwitch(Path(), 3, alertCheck), 0);
  EXPECT_EQ(alertCheck, 1);
  EXPECT_EQ(ByteSeven(3), 1);
  ASSERT_EQ(PortAlertCheckSwitch(Path(), 3, alertCheck), 0);
  EXPECT_EQ(alertCheck, 0);
  EXPECT_EQ(ByteSeven(3), 0);
  const std::string after = testing::ReadWholeFile(path);
  EXPECT_EQ(after.size(), 44400u);
  EXPECT_EQ(after[3 * 148], 0x11);
}

TEST_F(AlertCheckTest, AFileThatIsNotWholeChangesNothing) {
  uint8_t alertCheck = 0;
  EXPECT_NE(PortAlertCheckSwitch(Path(), 0, alertCheck), 0);  // missing
  EXPECT_FALSE(testing::FileExists(path));
  testing::WriteWholeFile(path, std::string(148 * 3, '\0'));
  EXPECT_NE(PortAlertCheckSwitch(Path(), 0, alertCheck), 0);  // short
  EXPECT_EQ(alertCheck, 0);
  EXPECT_EQ(testing::ReadWholeFile(path), std::string(148 * 3, '\0'));
  testing::WriteWholeFile(path, std::string(44400, '\0'));
  EXPECT_NE(PortAlertCheckSwitch(Path(), 300, alertCheck), 0);  // no such record
  EXPECT_EQ(testing::ReadWholeFile(path), std::string(44400, '\0'));
}

TEST_F(AlertCheckTest, ALinkAtTheNameIsNotFollowed) {
  const std::string target = dir.File("elsewhere");
  testing::WriteWholeFile(target, std::string(44400, '\0'));
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  uint8_t alertCheck = 0;
  EXPECT_NE(PortAlertCheckSwitch(Path(), 0, alertCheck), 0);
  EXPECT_EQ(testing::ReadWholeFile(target), std::string(44400, '\0'));
}

}  // namespace
}  // namespace kestrin
