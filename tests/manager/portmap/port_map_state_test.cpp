// The port map dialog's core: opening a hub from hand-made files, the three layout choices by the
// hub's port count, writing the layout at closing, the summary texts and the frame's geometry.

#include "manager/portmap/port_map_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "manager/portmap/panel_scene.h"
#include "manager/portmap/port_layout_controls.h"
#include "manager/portmap/port_map_frame.h"
#include "manager/portmap/port_map_ports.h"
#include "manager/portmap/port_map_summary.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace testing;

std::u16string Utf16(const std::string& path) { return {path.begin(), path.end()}; }

class PortMapStateTest : public ::testing::Test {
 protected:
  PortMapStateTest() {
    for (const char* folder : {"project", "project/ABCD", "devs"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    AddGroup(record, 3, "north", {{{198, 18, 3, 9}, 7, "hub-b"}});
  }

  // The hub's ".swh" with `ports` access ports and `interfaces` interfaces.
  std::string& Swh(uint16_t ports, uint16_t interfaces = 0) {
    swh = SwhFile(7, "$1,$Model$2,$Vendor");
    Put8(swh, 0, 1);
    Put16(swh, 0x74, ports);
    Put16(swh, 0x76, interfaces);
    return swh;
  }
  void Open() {
    WriteWholeFile(dir.File("project/ABCD/00007.swh"), swh);
    PortMapOpen(record, Utf16(dir.File("project")), Utf16(dir.File("devs")), 7, state);
  }
  std::string Layout() const { return dir.File("devs/C6120309.SW.BASE"); }

  TempDir dir;
  ControlRecord record{};
  std::string swh;
  PortMapState state;
};

TEST_F(PortMapStateTest, LayoutChoicesFollowThePortCount) {
  struct Case {
    uint16_t ports;
    const char* file;
    std::vector<std::u16string_view> hubTypes;
    int rowsSelected;
    bool rowsEnabled;
    int mapSelected;
    bool mapEnabled;
    PortLayout layout;
  } const cases[] = {
      {0, "2L3\r\n", {u"1段"}, 0, false, 0, false, {1, kStartLeft, 1}},
      {12, "2R3\r\n", {u"1段"}, 0, false, 0, false, {1, kStartRight, 1}},
      {13, "2L2\r\n", {u"1段", u"2段"}, 1, true, 1, true, {2, kStartLeft, 2}},
      {13, "1L3\r\n", {u"1段", u"2段"}, 0, true, 0, false, {1, kStartLeft, 1}},
      {24, "2L4\r\n", {u"1段", u"2段"}, 1, true, 3, true, {2, kStartLeft, 4}},
      {25, "1L3\r\n", {u"1段", u"2段"}, 1, false, 2, true, {2, kStartLeft, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ports << " ports, " << c.file);
    WriteWholeFile(Layout(), c.file);
    Swh(c.ports);
    Open();
    const PortLayoutControls& controls = state.layoutControls;
    EXPECT_EQ(controls.hubType.items, c.hubTypes);
    EXPECT_EQ(controls.hubType.selected, c.rowsSelected);
    EXPECT_EQ(controls.hubType.enabled, c.rowsEnabled);
    EXPECT_EQ(controls.portMap.items.size(), 4u);
    EXPECT_EQ(controls.portMap.selected, c.mapSelected);
    EXPECT_EQ(controls.portMap.enabled, c.mapEnabled);
    EXPECT_EQ(controls.startPort.items, (std::vector<std::u16string_view>{u"左側", u"右側"}));
    EXPECT_TRUE(controls.startPort.enabled);
    EXPECT_EQ(state.layout, c.layout);
    // What the hub's port count imposes is no change: closing writes nothing.
    EXPECT_EQ(PortMapClose(state), 0);
    EXPECT_EQ(ReadWholeFile(Layout()), c.file);
  }
}

TEST_F(PortMapStateTest, ChoosingOneRowLocksThePortMapAndClosingWritesTheChange) {
  WriteWholeFile(Layout(), "2R3\r\n");
  Swh(20);
  Open();
  PortLayoutControls& controls = state.layoutControls;
  EXPECT_EQ(controls.hubType.selected, 1);    // 2段
  EXPECT_EQ(controls.startPort.selected, 1);  // 右側
  EXPECT_EQ(controls.portMap.selected, 2);    // 上下

  EXPECT_FALSE(PortLayoutControlChange(kIdHubType, 1, state.layout, controls));   // unchanged
  EXPECT_FALSE(PortLayoutControlChange(kIdHubType, -1, state.layout, controls));  // none
  EXPECT_TRUE(PortLayoutControlChange(kIdHubType, 0, state.layout, controls));
  EXPECT_EQ(controls.portMap.selected, 0);  // 上段
  EXPECT_FALSE(controls.portMap.enabled);
  EXPECT_EQ(PortMapClose(state), 0);
  EXPECT_EQ(ReadWholeFile(Layout()), "1R1\r\n");

  // Two rows again: the port map can be chosen, and keeps the value it had.
  EXPECT_TRUE(PortLayoutControlChange(kIdHubType, 1, state.layout, controls));
  EXPECT_TRUE(controls.portMap.enabled);
  EXPECT_EQ(state.layout.portMap, kPortMapUpper);
  EXPECT_TRUE(PortLayoutControlChange(kIdPortMap, 3, state.layout, controls));
  EXPECT_TRUE(PortLayoutControlChange(kIdStartPort, 0, state.layout, controls));
  EXPECT_EQ(state.layout, (PortLayout{2, kStartLeft, kPortMapLowerUpper}));
}

TEST_F(PortMapStateTest, ClosingWithoutChangeTouchesNoFileAndAMissingFileIsNotCreated) {
  Swh(20);
  Open();  // no layout file: the engine's default for 20 ports
  EXPECT_EQ(state.layout, (PortLayout{1, kStartLeft, kPortMapUpper}));
  EXPECT_EQ(PortMapClose(state), 0);
  EXPECT_FALSE(FileExists(Layout()));
  PortLayoutControlChange(kIdStartPort, 1, state.layout, state.layoutControls);
  EXPECT_NE(PortMapClose(state), 0);  // the file is the engine's to create
  EXPECT_FALSE(FileExists(Layout()));
}

TEST_F(PortMapStateTest, OpeningSetsLabelCountsAndResetsTheSelection) {
  Swh(24, 30);
  state.selection = {kPortPhysical, 5, 9, 9};
  state.portShown = true;
  Open();
  EXPECT_EQ(state.selection.kind, kPortNone);
  EXPECT_EQ(state.selection.physicalCount, 24u);
  EXPECT_EQ(state.selection.virtualCount, 6u);
  EXPECT_FALSE(state.portShown);
  EXPECT_EQ(state.linkCount, "0");
}

TEST_F(PortMapStateTest, ReloadRecountsLinksAndKeepsTheLinkImageDecision) {
  Swh(8);
  WriteWholeFile(dir.File("devs/C6120309.SW.DEVS"), std::string(144 * 3, '\xFF'));
  Open();
  EXPECT_EQ(state.linkCount, "3");
  EXPECT_FALSE(state.links.inUse);

  WriteWholeFile(dir.File("devs/C6120309.SW.LINK"), std::string(512, '\x02'));
  ::unlink(dir.File("devs/C6120309.SW.DEVS").c_str());
  PortMapReload(state);
  EXPECT_EQ(state.linkCount, "0");
  EXPECT_FALSE(state.links.inUse);
  EXPECT_EQ(state.links.records.size(), 2u);
}

TEST_F(PortMapStateTest, AnUnregisteredHubReadsNoFiles) {
  // Files named by key 0 are not the hub's.
  WriteWholeFile(dir.File("devs/00000000.SW.DEVS"), std::string(144, '\xFF'));
  PortMapOpen(record, Utf16(dir.File("project")), Utf16(dir.File("devs")), 99, state);
  EXPECT_EQ(state.linkCount, "0");
  EXPECT_EQ(state.descriptor.PhysicalPorts(), 0);
  const PortMapSummary summary = PortMapSummaryBuild(state);
  EXPECT_EQ(summary.address, u"0.0.0.0");
  EXPECT_EQ(summary.vendor, u"----------");
  EXPECT_EQ(summary.model, u"----------");
  EXPECT_EQ(summary.nextHop, u"-----");
  EXPECT_EQ(summary.temperature, u"-----");
  EXPECT_EQ(summary.links, u"0");
}

TEST_F(PortMapStateTest, SummaryShowsLoadsOnlyFrom1To99) {
  struct Case {
    uint8_t value;
    const char16_t* temperature;
    const char16_t* percent;
  } const cases[] = {
      {0, u"-----", u"-----"},   {1, u"1 °C", u"1 %"},      {99, u"99 °C", u"99 %"},
      {100, u"-----", u"-----"}, {254, u"-----", u"-----"}, {255, u"-----", u"-----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Swh(8);
    Put8(swh, 0x4C, c.value);
    Put8(swh, 0x4D, c.value);
    Put8(swh, 0x4E, c.value);
    Open();
    const PortMapSummary summary = PortMapSummaryBuild(state);
    EXPECT_EQ(summary.temperature, c.temperature);
    EXPECT_EQ(summary.cpu, c.percent);
    EXPECT_EQ(summary.memory, c.percent);
  }
}

TEST_F(PortMapStateTest, SummaryTextsAndNextHop) {
  struct Case {
    const char* name;
    std::string text;
    std::string nextHop, gateway;
    uint8_t alerts;
    const char16_t* model;
    const char16_t* vendor;
    const char16_t* shownHop;
  } const cases[] = {
      {"next hop first", "$1,$GS-24$2,$Velkor", std::string("\xC6\x12\x03\x01", 4),
       std::string("\xC6\x12\x03\xFE", 4), 0x02, u"GS-24", u"Velkor", u"198.18.3.1"},
      {"gateway without next hop", "$1,$ Spaced$2,$", std::string(4, '\0'),
       std::string("\xC6\x12\x03\xFE", 4), 0x00, u"----------", u"----------", u"198.18.3.254"},
      {"neither", "$1,$\x01x$2,$\x82\xA0", std::string(4, '\0'), std::string(4, '\0'), 0x07,
       u"----------", u"あ", u"-----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swh = SwhFile(7, c.text);
    Put16(swh, 0x74, 8);
    PutText(swh, 0x54, c.nextHop);
    PutText(swh, 0xC8, c.gateway);
    Put8(swh, 0x7A, c.alerts);
    Open();
    const PortMapSummary summary = PortMapSummaryBuild(state);
    EXPECT_EQ(summary.address, u"198.18.3.9");
    EXPECT_EQ(summary.model, c.model);
    EXPECT_EQ(summary.vendor, c.vendor);
    EXPECT_EQ(summary.nextHop, c.shownHop);
    EXPECT_EQ(summary.temperatureAlert, (c.alerts & 1) != 0);
    EXPECT_EQ(summary.cpuAlert, (c.alerts & 2) != 0);
    EXPECT_EQ(summary.memoryAlert, (c.alerts & 4) != 0);
  }
}

// One line of the interface list, of an interface of the given type, up and in no bridge port.
std::string InterfaceLine(int ifIndex, int ifType, const char* name) {
  return InterfaceListLine(65535, ifIndex, '1', '1', ifType, name);
}

// A Linux bridge as its agent shows it: the loopback first, the bridge's own interface next,
// then its seven ports, a host on the seventh. The panel holds the seven ports alone, in their
// order; the loopback and the bridge are virtual ports.
TEST_F(PortMapStateTest, TheLoopbackAndTheBridgeAreVirtualAndTheSevenPortsPhysical) {
  constexpr int kLoopback = 24;  // softwareLoopback
  constexpr int kBridge = 209;   // bridge
  constexpr int kEthernet = 6;   // ethernetCsmacd
  std::string list = InterfaceLine(1, kLoopback, "lo") + InterfaceLine(2, kBridge, "br0");
  for (int port = 1; port <= 7; ++port) {
    list += InterfaceLine(2 + port, kEthernet, ("veth" + std::to_string(port)).c_str());
  }
  WriteWholeFile(dir.File("devs/C6120309.SW.IFINDEX"), list);
  // The traffic records follow the lines: the loopback's is the first, kept out of alerts.
  std::string traffic(300 * 148, '\0');
  for (int i = 0; i < 300; ++i) Put16(traffic, i * 148, i < 9 ? i + 1 : 0xFFFF);
  Put8(traffic, 7, 1);
  WriteWholeFile(dir.File("devs/C6120309.SW.TRAFFIC"), traffic);
  std::string host(144, '\0');
  for (int i = 0; i < 5; ++i) Put16(host, 4 + 2 * i, 0xFFFF);
  Put16(host, 4, 9);  // learned on the seventh port, ifIndex 9
  WriteWholeFile(dir.File("devs/C6120309.SW.DEVS"), host);
  Swh(7, 9);
  Open();

  EXPECT_EQ(state.selection.physicalCount, 7u);
  EXPECT_EQ(state.selection.virtualCount, 2u);
  ASSERT_EQ(state.tables.count, 9);
  const uint16_t ifIndexes[] = {3, 4, 5, 6, 7, 8, 9, 1, 2};
  for (int e = 0; e < 9; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(state.tables.ifIndex[e], ifIndexes[e]);
    EXPECT_EQ(state.tables.hasDevices[e], e == 6 ? 1 : 0);
    EXPECT_EQ(state.tables.alertCheck[e], e == 7 ? 1 : 0);
  }

  // The panel: seven ports, the seventh with its Connect LED.
  const PanelScene scene = PanelSceneBuild(PanelInputOf(state));
  std::vector<int> connected;
  int highest = -1;
  for (const PanelLed& led : scene.leds) {
    highest = std::max(highest, led.portIndex);
    if (led.kind == PanelLedKind::kConnect) connected.push_back(led.portIndex);
  }
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(connected, std::vector<int>{6});

  // The labels: physical port 7 is the seventh bridge port with its host, virtual 1 and 2 are
  // the loopback and the bridge.
  PortInfo info = PortMapSelect(state, kPortPhysical, 6);
  EXPECT_NE(info.text.find(u"  InterfaceName:veth7\n"), std::u16string::npos);
  EXPECT_NE(info.text.find(u"   ConnectCount:  1\n"), std::u16string::npos);
  EXPECT_EQ(info.rows.size(), 1u);
  info = PortMapSelect(state, kPortVirtual, 0);
  EXPECT_NE(info.text.find(u"  InterfaceName:lo\n"), std::u16string::npos);
  EXPECT_EQ(PortMapInfoMenu(state)[2].text, u"警告確認を有効にします");
  info = PortMapSelect(state, kPortVirtual, 1);
  EXPECT_NE(info.text.find(u"  InterfaceName:br0\n"), std::u16string::npos);

  // The bridge's alert check is its own traffic record's, the second.
  ASSERT_EQ(PortMapAlertCheckSwitch(state), 0);
  const std::string written = ReadWholeFile(dir.File("devs/C6120309.SW.TRAFFIC"));
  EXPECT_EQ(written[148 + 7], 1);
  EXPECT_EQ(written[7], 1);
  EXPECT_EQ(written[2 * 148 + 7], 0);
}

TEST(PortMapFrameTest, FrameLinesAndLabelGrids) {
  const PortMapFrame frame = PortMapFrameBuild(1000, 350);
  EXPECT_EQ(frame.panel, (FrameRect{0, 35, 1000, 395}));
  auto has = [&](const FrameLine& line) {
    for (const FrameLine& l : frame.lines) {
      if (l == line) return true;
    }
    return false;
  };
  EXPECT_TRUE(has({0, 34, 1000, 34, 0xFFFFFF, 1}));
  EXPECT_TRUE(has({0, 35, 1000, 35, 0x969696, 1}));
  EXPECT_TRUE(has({0, 395, 1000, 395, 0x969696, 1}));
  EXPECT_TRUE(has({0, 396, 1000, 396, 0xFFFFFF, 1}));
  // Physical grid: rows at H - 72, H - 47, H - 22; virtual grid: H - 14, H + 11, H + 36.
  EXPECT_TRUE(has({82, 278, 957, 278, 0, 2}));
  EXPECT_TRUE(has({82, 303, 957, 303, 0, 1}));
  EXPECT_TRUE(has({82, 328, 957, 328, 0, 2}));
  EXPECT_TRUE(has({82, 336, 957, 336, 0, 2}));
  EXPECT_TRUE(has({82, 361, 957, 361, 0, 1}));
  EXPECT_TRUE(has({82, 386, 957, 386, 0, 2}));
  EXPECT_TRUE(has({82, 278, 82, 328, 0, 2}));
  EXPECT_TRUE(has({117, 278, 117, 328, 0, 1}));
  EXPECT_TRUE(has({957, 336, 957, 386, 0, 2}));
  EXPECT_EQ(frame.lines.size(), 4u + 2 * (3 + 26));

  EXPECT_EQ(PortLabelCell(false, 0, 350), (FrameRect{82, 278, 117, 303}));
  EXPECT_EQ(PortLabelCell(false, 26, 350), (FrameRect{117, 303, 152, 328}));
  EXPECT_EQ(PortLabelCell(true, 49, 350), (FrameRect{922, 361, 957, 386}));
  EXPECT_EQ(PanelRepaintRect(1000, 350), (FrameRect{0, 0, 1000, 274}));
}

}  // namespace
}  // namespace kestrin
