// The port commands over an open port map: selection and text, the counter-mode and alert-check
// switches, and the state change with the reload after the engine's poll.

#include "manager/portmap/port_map_ports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/switch_port_files.h"
#include "manager/engine_link_state.h"
#include "manager/portmap/panel_scene.h"
#include "manager/portmap/port_map_state.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr char kPrefix[] = "C6120005";
constexpr uint32_t kReady = kEnginePresent | kEngineReady;

const std::string kLines =
    "00001,00011,1,1,0006,01500,000100000000,Port 1,5,0,0,0,0,0,6,0,0,0,0,00-11-22-33-44-01\r\n"
    "00002,00012,2,2,0006,01500,000100000000,Port 2,0,0,0,0,0,0,0,0,0,0,0,00-11-22-33-44-02\r\n";

class PortMapPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode = PortCounterMode;
    PortCounterMode = kCounterTotals;
    state.switchId = 3;
    state.devs = platform::Utf8ToUtf16(dir.Path());
    SwitchEntry& entry = state.descriptor.row.entry;
    entry.key = 0xC6120005;
    const uint8_t address[4] = {198, 18, 0, 5};
    std::memcpy(entry.address, address, 4);
    std::strcpy(entry.writeCommunity, "hub-write");
    entry.searchState = 1;
    entry.accessPorts = 2;
    entry.interfaces = 2;
    state.selection = PortSelectionOpen(2, 2);
    Write(kSwitchInterfaceSuffix, kLines);
    Write(kSwitchTrafficSuffix, std::string(kTrafficFileBytes, '\0'));
    LoadPortTables(state.devs, entry.key, state.tables);
  }
  void TearDown() override {
    PortCounterMode = savedMode;
    PortsOfUnknownState.clear();
  }

  void Write(const char* suffix, const std::string& bytes) {
    testing::WriteWholeFile(dir.File(kPrefix + std::string(suffix)), bytes);
  }
  void WriteDevices(std::initializer_list<uint16_t> ports,
                    const platform::MacAddress& mac = {0x02, 0, 0, 0, 0, 0x09}) {
    std::vector<std::pair<uint16_t, platform::MacAddress>> records;
    for (uint16_t port : ports) records.emplace_back(port, mac);
    WriteForwarding(records);
  }
  void WriteForwarding(const std::vector<std::pair<uint16_t, platform::MacAddress>>& records) {
    std::string bytes;
    for (const auto& [port, mac] : records) {
      ForwardingEntry entry{};
      std::memset(entry.portIfIndex, 0xFF, sizeof entry.portIfIndex);
      entry.portIfIndex[0] = port;
      std::memcpy(entry.mac, mac.data(), mac.size());
      bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    Write(kSwitchForwardingSuffix, bytes);
  }

  testing::TempDir dir;
  testing::FakeManagerUi ui;
  PortMapState state;
  uint32_t savedMode = 0;
};

TEST_F(PortMapPortsTest, SelectingBuildsTheTextOfThatPort) {
  const PortInfo info = PortMapSelect(state, kPortPhysical, 1);
  EXPECT_EQ(PortSelectedEntry(state.selection), 1u);
  EXPECT_TRUE(state.portShown);
  EXPECT_NE(info.text.find(u"  InterfaceName:Port 2\n"), std::u16string::npos);
  // A label beyond the hub's lines shows the dashes and clears the shown flag.
  EXPECT_EQ(PortMapSelect(state, kPortVirtual, 0).text, kPortTextUnknown);
  EXPECT_FALSE(state.portShown);
}

TEST_F(PortMapPortsTest, TheCounterModeSwitchRebuildsEntryZeroWhileNothingIsSelected) {
  ASSERT_EQ(PortMapInfoMenu(state).size(), 1u);
  const PortInfo info = PortMapCounterModeSwitch(state);
  EXPECT_EQ(PortCounterMode, kCounterDifferences);
  EXPECT_NE(info.text.find(u"  InterfaceName:Port 1\n"), std::u16string::npos);
  EXPECT_NE(info.text.find(u"       InOctets:                0\n"), std::u16string::npos);
  // Now a port's text is shown: the menu offers the alert check.
  const auto menu = PortMapInfoMenu(state);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].text, u"総量表示に切り替えます");
  EXPECT_EQ(menu[2].text, u"警告確認を無効にします");
}

TEST_F(PortMapPortsTest, TheAlertCheckFollowsTheSelectedPort) {
  PortMapSelect(state, kPortPhysical, 1);
  ASSERT_EQ(PortMapAlertCheckSwitch(state), 0);
  EXPECT_EQ(state.tables.alertCheck[1], 1);
  EXPECT_EQ(PortMapInfoMenu(state)[2].text, u"警告確認を有効にします");
  const std::string traffic =
      testing::ReadWholeFile(dir.File(kPrefix + std::string(".SW.TRAFFIC")));
  EXPECT_EQ(traffic[148 + 7], 1);
  EXPECT_EQ(traffic[7], 0);
}

// The change sets the selected port and reloads the tables after the engine's one poll; the
// port's text then shows its new state.
TEST_F(PortMapPortsTest, AStateChangeReloadsAfterTheEnginesPoll) {
  WriteDevices({12});
  LoadPortTables(state.devs, state.descriptor.Key(), state.tables);
  PortInfo info = PortMapSelect(state, kPortPhysical, 1);
  ASSERT_EQ(state.tables.hasDevices[1], 1);
  ASSERT_NE(info.text.find(u"   AdminsStatus:Disable\n"), std::u16string::npos);
  std::vector<PortStateRequest> seen;
  const PortChangeEnd end = PortMapStateChange(
      ui, kReady, state, kPortEnable, dir.Path(), {}, [&](const PortStateRequest& r) {
        seen.push_back(r);
        // The engine's poll finds the device gone and the port up.
        WriteDevices({});
        std::string lines = kLines;
        lines.replace(lines.find("00012,2,2"), 9, "00012,1,1");
        Write(kSwitchInterfaceSuffix, lines);
        return kPortWaitPolled;
      });
  ASSERT_EQ(end, kPortChangeReloaded);
  EXPECT_TRUE(ui.boxes.empty());  // enabling asks nothing
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].pollOnly);
  EXPECT_EQ(seen[0].entry, 1u);
  EXPECT_EQ(seen[0].ifIndex, 12);
  EXPECT_EQ(seen[0].switchId, 3u);
  EXPECT_EQ(seen[0].agentAddress, "198.18.0.5");
  EXPECT_EQ(seen[0].community, "hub-write");
  EXPECT_EQ(seen[0].newState, kPortEnable);
  EXPECT_EQ(seen[0].operBefore, kPortStateDown);  // what the worker's reads compare with
  EXPECT_EQ(state.tables.hasDevices[1], 0);
  EXPECT_EQ(state.tables.portAdminState[1], kPortStateUp);
  EXPECT_EQ(state.linkCount, "0");
  info = PortMapSelectedInfo(state);
  EXPECT_NE(info.text.find(u"   AdminsStatus:Enable\n"), std::u16string::npos);
  EXPECT_NE(info.text.find(u"     OperStatus:up\n"), std::u16string::npos);
  EXPECT_NE(info.text.find(u"   ConnectCount:  0\n"), std::u16string::npos);

  // A hub that never showed the change: its one poll is reloaded as it is, and the port shows the
  // state the hub still gives.
  seen.clear();
  const PortChangeEnd never = PortMapStateChange(
      ui, kReady, state, kPortDisable, dir.Path(), {},
      [&](const PortStateRequest& r) { return seen.push_back(r), kPortWaitPolled; });
  ASSERT_EQ(never, kPortChangeReloaded);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].operBefore, kPortStateUp);
  EXPECT_NE(PortMapSelectedInfo(state).text.find(u"   AdminsStatus:Enable\n"),
            std::u16string::npos);
}

TEST_F(PortMapPortsTest, AHubThatDidNotAnswerIsNotChanged) {
  state.descriptor.row.entry.searchState = 2;
  PortMapSelect(state, kPortPhysical, 0);
  int waits = 0;
  EXPECT_EQ(PortMapStateChange(ui, kReady, state, kPortDisable, dir.Path(), {},
                               [&](const PortStateRequest&) { return ++waits, kPortWaitPolled; }),
            kPortChangeNone);
  EXPECT_EQ(waits, 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
}

// Disabling the port that this machine (where the engine and the manager run) hangs on cuts both
// off from the hub: after the question about the port's devices, a second one says so plainly,
// and only a second Yes switches the port. A station of this machine on another port, or
// enabling, asks nothing more.
TEST_F(PortMapPortsTest, DisablingThePortThisMachineHangsOnAsksAgain) {
  const platform::MacAddress own = {0x02, 0xFC, 0, 0, 0, 0x01};
  const std::vector<platform::MacAddress> stations = {{0x02, 0x42, 0, 0, 0, 0x07}, own};
  WriteDevices({12}, own);
  LoadPortTables(state.devs, state.descriptor.Key(), state.tables);
  PortMapSelect(state, kPortPhysical, 1);
  int waits = 0;
  auto change = [&](uint32_t newState) {
    return PortMapStateChange(ui, kReady, state, newState, dir.Path(), stations,
                              [&](const PortStateRequest&) { return ++waits, kPortWaitEnded; });
  };
  const std::u16string devicesQuestion =
      u"本ポートに接続中のネットワーク機器が存在します。\r\nステータスを切り替えますか？";
  const std::u16string ownQuestion =
      u"ポート番号 (2) "
      u"には、このコンピューター（検索エンジンとマネージャーが動いているコンピューター"
      u"、MACアドレス 02-FC-00-00-00-01）がつながっています。\r\nこのポートを無効にすると、検索エン"
      u"ジンとマネージャーはこのスイッチングハブに届かなくなります。ポートを有効に戻すには、スイッ"
      u"チン"
      u"グハブを直接操作しなければなりません。\r\n本当にこのポートを無効にしますか？";

  ui.answers = {kAnswerYes, kAnswerNo};
  EXPECT_EQ(change(kPortDisable), kPortChangeNone);
  EXPECT_EQ(waits, 0);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, devicesQuestion);
  EXPECT_EQ(ui.boxes[1].text, ownQuestion);
  EXPECT_EQ(ui.boxes[1].kind, MessageKind::kWarning);
  EXPECT_EQ(ui.boxes[1].buttons, MessageButtons::kYesNo);

  ui.boxes.clear();
  ui.answers = {kAnswerYes, kAnswerYes};
  change(kPortDisable);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(ui.boxes.size(), 2u);

  ui.boxes.clear();
  change(kPortEnable);
  EXPECT_TRUE(ui.boxes.empty());

  // The station is learnt behind port 1: disabling port 2 asks only about its devices.
  WriteForwarding({{11, own}, {12, {0x02, 0, 0, 0, 0, 0x33}}});
  LoadPortTables(state.devs, state.descriptor.Key(), state.tables);
  ui.answers = {kAnswerYes};
  change(kPortDisable);
  EXPECT_EQ(ui.boxes.size(), 1u);
}

// A SET whose answer never came (the hub took the port down and the manager's own link with it)
// is no failure: the port's state shows as unknown (its lamp grey, its text "Unknown", its menu
// offering both states), also after a reload, until a read of the port is answered; then the
// engine polls the hub and the port shows the state the hub gave.
TEST_F(PortMapPortsTest, AnUnansweredSetLeavesThePortUnknownUntilTheHubAnswers) {
  WriteDevices({12});
  LoadPortTables(state.devs, state.descriptor.Key(), state.tables);
  PortMapSelect(state, kPortPhysical, 0);
  ASSERT_EQ(PortMapAdminState(state, 0), kPortStateUp);
  std::vector<PortStateRequest> waits;
  auto runWait = [&](int result) {
    return [&waits, result](const PortStateRequest& request) {
      waits.push_back(request);
      return result;
    };
  };
  EXPECT_EQ(PortMapStateChange(ui, kReady, state, kPortDisable, dir.Path(), {},
                               runWait(kPortWaitUnanswered)),
            kPortChangeUnknown);
  ASSERT_EQ(waits.size(), 1u);  // no poll after a SET without an answer
  EXPECT_EQ(PortMapAdminState(state, 0), kPortAdminUnknown);
  EXPECT_EQ(PortMapAdminState(state, 1), kPortStateDown);
  EXPECT_NE(PortMapSelectedInfo(state).text.find(u"   AdminsStatus:Unknown\n"),
            std::u16string::npos);
  const std::vector<PortStateMenu> menus = PortStateMenusOf(PortMapAdminState(state, 0));
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].item.text, u"本ポートを[Enable]に変更する");
  EXPECT_EQ(menus[0].newState, kPortEnable);
  EXPECT_EQ(menus[1].item.text, u"本ポートを[Disable]に変更する");
  EXPECT_EQ(menus[1].newState, kPortDisable);
  EXPECT_NE(menus[0].item.id, menus[1].item.id);
  state.layout = PortLayoutDefault(2);
  const PanelScene scene = PanelSceneBuild(PanelInputOf(state));
  int grey = 0;
  for (const PanelLed& led : scene.leds) {
    if (led.kind == PanelLedKind::kAdmins && led.portIndex == 0) {
      EXPECT_EQ(led.colour, kLedGrey);
      ++grey;
    }
  }
  EXPECT_EQ(grey, 1);
  PortMapReload(state);
  EXPECT_EQ(PortMapAdminState(state, 0), kPortAdminUnknown);

  // The hub answers the read: the engine polls it, and the port shows the state it gave.
  const std::optional<PortStateRequest> read = PortMapUnknownNext(state);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ifIndex, 11);
  EXPECT_EQ(read->agentAddress, "198.18.0.5");
  waits.clear();
  PortMapUnknownAnswered(state, kReady, *read, kPortStateDown, dir.Path(),
                         [&](const PortStateRequest& request) {
                           // The engine's poll finds the port down.
                           std::string lines = kLines;
                           lines.replace(lines.find("00011,1,1"), 9, "00011,2,2");
                           Write(kSwitchInterfaceSuffix, lines);
                           return runWait(kPortWaitPolled)(request);
                         });
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_TRUE(waits[0].pollOnly);
  EXPECT_EQ(waits[0].switchId, 3u);
  EXPECT_NE(waits[0].token, read->token);
  EXPECT_EQ(PortMapAdminState(state, 0), kPortStateDown);
  EXPECT_NE(PortMapSelectedInfo(state).text.find(u"   AdminsStatus:Disable\n"),
            std::u16string::npos);
  EXPECT_FALSE(PortMapUnknownNext(state));
  EXPECT_TRUE(PortsOfUnknownState.empty());
}

// The unknown state belongs to the port, not to one opening of the port map, and a read answered
// while the engine searches makes the port known without asking the engine for a poll.
TEST_F(PortMapPortsTest, TheUnknownStateOutlivesTheOpeningAndTheBusyEngineIsNotAsked) {
  PortMapSelect(state, kPortPhysical, 1);
  ASSERT_EQ(PortMapStateChange(ui, kReady, state, kPortEnable, dir.Path(), {},
                               [](const PortStateRequest&) { return kPortWaitUnanswered; }),
            kPortChangeUnknown);
  PortMapState reopened;
  reopened.switchId = state.switchId;
  reopened.devs = state.devs;
  reopened.descriptor = state.descriptor;
  LoadPortTables(reopened.devs, reopened.descriptor.Key(), reopened.tables);
  PortMapUnknownMark(reopened);
  EXPECT_EQ(PortMapAdminState(reopened, 1), kPortAdminUnknown);
  EXPECT_EQ(PortMapAdminState(reopened, 0), kPortStateUp);
  // Another hub's port map shows nothing unknown.
  PortMapState other = reopened;
  other.switchId = 4;
  PortMapUnknownMark(other);
  EXPECT_EQ(PortMapAdminState(other, 1), kPortStateDown);

  int waits = 0;
  PortMapUnknownAnswered(reopened, kReady | kEngineManualSearch, *PortMapUnknownNext(reopened),
                         kPortStateUp, dir.Path(),
                         [&](const PortStateRequest&) { return ++waits, kPortWaitPolled; });
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(PortMapAdminState(reopened, 1), kPortStateUp);
}

}  // namespace
}  // namespace kestrin
