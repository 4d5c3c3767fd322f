// The scene of a hub's front panel: the picture, each port's three LEDs with their colours, the
// legends and port numbers, and the selection mark, at the positions the panels are drawn at.

#include "manager/portmap/panel_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "manager/portmap/port_map_state.h"

namespace kestrin {
namespace {

// A hub of `ports` ports with every port up and no device linked, in `layout`.
struct Hub {
  std::array<uint8_t, 50> admin{};
  std::array<uint8_t, 50> oper{};
  std::array<uint16_t, 50> linked{};
  PanelInput input;

  Hub(int ports, PanelLayout layout) {
    admin.fill(1);  // up
    oper.fill(1);
    input.portCount = ports;
    input.layout = layout;
    input.portAdminState = admin;
    input.portOperState = oper;
    input.hasDevices = linked;
  }
  void Select(uint32_t kind, uint32_t index) {
    input.selection.kind = kind;
    input.selection.index = index;
  }
};

std::vector<PanelLed> LedsOf(const PanelScene& scene, int port) {
  std::vector<PanelLed> leds;
  for (const PanelLed& led : scene.leds) {
    if (led.portIndex == port) leds.push_back(led);
  }
  return leds;
}

const PanelLed* LedFind(const PanelScene& scene, int port, PanelLedKind kind) {
  for (const PanelLed& led : scene.leds) {
    if (led.portIndex == port && led.kind == kind) return &led;
  }
  return nullptr;
}

// Checks the three LED boxes of a linked port: one x, and the Admins, Oper and Connect tops.
void ExpectLeds(const PanelScene& scene, int port, int x, int adminsY, int operY, int connectY) {
  SCOPED_TRACE(testing::Message() << "port index " << port);
  const PanelLed* admins = LedFind(scene, port, PanelLedKind::kAdmins);
  const PanelLed* oper = LedFind(scene, port, PanelLedKind::kOper);
  const PanelLed* connect = LedFind(scene, port, PanelLedKind::kConnect);
  ASSERT_TRUE(admins && oper && connect);
  EXPECT_EQ(admins->box.x, x);
  EXPECT_EQ(oper->box.x, x);
  EXPECT_EQ(connect->box.x, x);
  EXPECT_EQ(admins->box.y, adminsY);
  EXPECT_EQ(oper->box.y, operY);
  EXPECT_EQ(connect->box.y, connectY);
  EXPECT_EQ(admins->box.width, 6);
  EXPECT_EQ(admins->box.height, 6);
}

TEST(PanelSceneTest, TwentySixPortsInHalvesFromTheLeft) {
  Hub hub(26, {2, 1, 1});
  hub.linked.fill(1);
  const PanelScene scene = PanelSceneBuild(hub.input);
  ASSERT_TRUE(scene.panel);
  EXPECT_EQ(scene.panel->imageId, 255);
  EXPECT_EQ(scene.panel->target.x, 140);
  EXPECT_EQ(scene.panel->target.y, 160);
  EXPECT_EQ(scene.panel->target.width, 375);
  EXPECT_EQ(scene.panel->target.height, 50);
  // Upper row above the picture: Connect farthest from it; lower row below it, Connect last.
  ExpectLeds(scene, 0, 238, 130, 118, 105);
  ExpectLeds(scene, 12, 493, 130, 118, 105);
  ExpectLeds(scene, 13, 238, 232, 244, 257);
  ExpectLeds(scene, 25, 493, 232, 244, 257);
  EXPECT_EQ(scene.leds.size(), 26u * 3);
  EXPECT_FALSE(scene.mark);
}

TEST(PanelSceneTest, OneRowPanelsPutTheirLedsBelowThePicture) {
  Hub hub(24, {1, 1, 1});
  hub.linked.fill(1);
  const PanelScene scene = PanelSceneBuild(hub.input);
  EXPECT_EQ(scene.panel->imageId, 254);
  EXPECT_EQ(scene.panel->target.width, 610);
  EXPECT_EQ(scene.panel->target.height, 30);
  ExpectLeds(scene, 0, 234, 212, 224, 237);
  ExpectLeds(scene, 23, 726, 212, 224, 237);

  Hub right(4, {1, 2, 1});
  right.linked.fill(1);
  ExpectLeds(PanelSceneBuild(right.input), 0, 298, 212, 224, 237);
}

TEST(PanelSceneTest, TheThirtySixPortPanelMovesItsEighteenthColumn) {
  Hub hub(36, {2, 1, 1});
  hub.linked.fill(1);
  const PanelScene scene = PanelSceneBuild(hub.input);
  ExpectLeds(scene, 17, 600, 130, 118, 105);
  ExpectLeds(scene, 35, 600, 232, 244, 257);
  Hub other(38, {2, 1, 1});
  other.linked.fill(1);
  ExpectLeds(PanelSceneBuild(other.input), 17, 601, 130, 118, 105);
}

TEST(PanelSceneTest, LedColoursFollowThePortStates) {
  Hub hub(4, {1, 1, 1});
  hub.admin = {2, 1, 0, 1, 7};
  hub.oper = {3, 1, 0, 2, 7};
  hub.linked = {1, 0, 0, 0, 1};
  const PanelScene scene = PanelSceneBuild(hub.input);
  struct Case {
    int port;
    uint32_t admins, oper;
    bool connect;
  };
  const Case cases[] = {
      {0, kLedRed, kLedOrange, true},
      {1, kLedGreen, kLedGreen, false},
      {2, kLedGrey, kLedGrey, false},  // the hub did not give the states
      {3, kLedGreen, kLedRed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(LedFind(scene, c.port, PanelLedKind::kAdmins)->colour, c.admins);
    EXPECT_EQ(LedFind(scene, c.port, PanelLedKind::kOper)->colour, c.oper);
    const PanelLed* connect = LedFind(scene, c.port, PanelLedKind::kConnect);
    ASSERT_EQ(connect != nullptr, c.connect);
    if (connect) {
      EXPECT_EQ(connect->colour, kLedBlue);
    }
    EXPECT_EQ(LedsOf(scene, c.port).size(), c.connect ? 3u : 2u);
  }
  EXPECT_TRUE(LedsOf(scene, 4).empty());  // beyond the hub's ports
  EXPECT_EQ(kLedRed, 0x000000FFu);
  EXPECT_EQ(kLedOrange, 0x0000A5FFu);
  EXPECT_EQ(kLedGreen, 0x0000FF00u);
  EXPECT_EQ(kLedBlue, 0x00FF0000u);
}

TEST(PanelSceneTest, StatesNotLoadedShowRed) {
  Hub hub(4, {1, 1, 1});
  const std::array<uint8_t, 2> twoStates{1, 1};
  const std::array<uint16_t, 2> twoLinks{1, 1};
  hub.input.portAdminState = twoStates;
  hub.input.portOperState = twoStates;
  hub.input.hasDevices = twoLinks;
  const PanelScene scene = PanelSceneBuild(hub.input);
  EXPECT_EQ(LedFind(scene, 1, PanelLedKind::kAdmins)->colour, kLedGreen);
  EXPECT_EQ(LedFind(scene, 3, PanelLedKind::kAdmins)->colour, kLedRed);
  EXPECT_EQ(LedFind(scene, 3, PanelLedKind::kOper)->colour, kLedRed);
  EXPECT_FALSE(LedFind(scene, 3, PanelLedKind::kConnect));
}

TEST(PanelSceneTest, AHubWithoutPortsShowsTheFourPortPanelWithoutLeds) {
  Hub hub(0, {2, 2, 3});
  const PanelScene scene = PanelSceneBuild(hub.input);
  ASSERT_TRUE(scene.panel);
  EXPECT_EQ(scene.panel->imageId, 248);
  EXPECT_EQ(scene.panel->target.width, 225);
  EXPECT_EQ(scene.panel->target.height, 30);
  EXPECT_TRUE(scene.leds.empty());
  // The numbers, each over its column, then the legends.
  const char* numbers[] = {"04", "03", "02", "01"};
  const int columns[] = {234, 255, 277, 298};
  ASSERT_EQ(scene.texts.size(), 7u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scene.texts[i].text, numbers[i]);
    EXPECT_EQ(scene.texts[i].rect.y, 196);
    EXPECT_EQ(scene.texts[i].rect.x + scene.texts[i].rect.width / 2, columns[i] + 3);
    EXPECT_EQ(scene.texts[i].align, PanelTextAlign::kCentre);
  }
  const char* legends[] = {"Admins", "Oper", "Connect"};
  const int legendY[] = {208, 222, 236};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(legends[i]);
    EXPECT_EQ(scene.texts[4 + i].text, legends[i]);
    EXPECT_EQ(scene.texts[4 + i].rect.x, 181);
    EXPECT_EQ(scene.texts[4 + i].rect.y, legendY[i]);
    EXPECT_LT(scene.texts[4 + i].rect.x + scene.texts[4 + i].rect.width, 234);
  }
}

TEST(PanelSceneTest, TwoRowTextsComeInTheirOrderAndPlaces) {
  Hub hub(26, {2, 1, 1});
  const PanelScene scene = PanelSceneBuild(hub.input);
  ASSERT_EQ(scene.texts.size(), 3u + 13 + 13 + 3);
  struct Legend {
    int at;
    const char* text;
    int y;
  };
  const Legend legends[] = {{0, "Connect", 102}, {1, "Oper", 116},  {2, "Admins", 128},
                            {29, "Admins", 228}, {30, "Oper", 242}, {31, "Connect", 256}};
  for (const Legend& l : legends) {
    SCOPED_TRACE(l.at);
    EXPECT_EQ(scene.texts[l.at].text, l.text);
    EXPECT_EQ(scene.texts[l.at].rect.x, 185);
    EXPECT_EQ(scene.texts[l.at].rect.y, l.y);
  }
  EXPECT_EQ(scene.texts[3].text, "01");
  EXPECT_EQ(scene.texts[3].rect.y, 145);
  EXPECT_EQ(scene.texts[15].text, "13");
  EXPECT_EQ(scene.texts[15].rect.x + scene.texts[15].rect.width / 2, 493 + 3);
  EXPECT_EQ(scene.texts[16].text, "14");
  EXPECT_EQ(scene.texts[16].rect.y, 216);
  EXPECT_EQ(scene.texts[28].text, "26");
}

TEST(PanelSceneTest, TheMarkSitsOnTheSelectedPhysicalPort) {
  struct Case {
    int ports;
    PanelLayout layout;
    uint32_t index;
    int imageId, x, y;
  };
  const Case cases[] = {
      {26, {2, 1, 1}, 0, 261, 230, 167},   // first half up
      {26, {2, 1, 2}, 0, 262, 230, 189},   // first half down
      {26, {2, 1, 4}, 1, 261, 230, 167},   // even port numbers up
      {26, {2, 2, 1}, 25, 262, 230, 189},  // lower row from the right
      {24, {1, 2, 1}, 0, 262, 726, 168},  {4, {1, 1, 1}, 3, 262, 296, 168},
      {50, {2, 1, 1}, 24, 261, 746, 167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ports << " ports, index " << c.index);
    Hub hub(c.ports, c.layout);
    hub.Select(kPortPhysical, c.index);
    const PanelScene scene = PanelSceneBuild(hub.input);
    ASSERT_TRUE(scene.mark);
    EXPECT_EQ(scene.mark->imageId, c.imageId);
    EXPECT_EQ(scene.mark->target.x, c.x);
    EXPECT_EQ(scene.mark->target.y, c.y);
    EXPECT_EQ(scene.mark->target.width, 15);
    EXPECT_EQ(scene.mark->target.height, 15);
  }
}

TEST(PanelSceneTest, NoMarkWithoutASelectedPhysicalPortOfTheHub) {
  Hub hub(24, {1, 1, 1});
  EXPECT_FALSE(PanelSceneBuild(hub.input).mark);
  hub.Select(kPortVirtual, 0);
  EXPECT_FALSE(PanelSceneBuild(hub.input).mark);
  // A label past the hub's ports has no port on the panel, even where the panel has a column.
  hub.Select(kPortPhysical, 24);
  EXPECT_FALSE(PanelSceneBuild(hub.input).mark);
  hub.input.portCount = 23;
  hub.Select(kPortPhysical, 23);
  EXPECT_FALSE(PanelSceneBuild(hub.input).mark);
  hub.Select(kPortPhysical, 49);
  EXPECT_FALSE(PanelSceneBuild(hub.input).mark);
}

// A hub smaller than its panel keeps every port where the panel's numbers and the mark put it:
// the LEDs, the number over them and the mark of one port always share a column.
TEST(PanelSceneTest, APortsLedsNumberAndMarkShareItsColumnOnASmallerHub) {
  struct Case {
    int ports;
    PanelLayout layout;
  };
  const Case cases[] = {{3, {1, 2, 1}},  {25, {2, 1, 1}}, {25, {2, 2, 1}}, {25, {2, 2, 3}},
                        {25, {2, 1, 4}}, {13, {2, 2, 2}}, {49, {2, 2, 3}}, {11, {1, 2, 1}}};
  for (const Case& c : cases) {
    Hub hub(c.ports, c.layout);
    const PanelMember member = *PanelMemberFor(c.ports, c.layout.rows);
    for (int port = 0; port < c.ports; ++port) {
      SCOPED_TRACE(testing::Message()
                   << c.ports << " ports, side " << int(c.layout.startSide) << ", map "
                   << int(c.layout.portMap) << ", port " << port + 1);
      hub.Select(kPortPhysical, port);
      const PanelScene scene = PanelSceneBuild(hub.input);
      const PanelLed* admins = LedFind(scene, port, PanelLedKind::kAdmins);
      ASSERT_TRUE(admins && scene.mark);
      int column = 0;
      while (member.ledX[column] != admins->box.x) ++column;
      EXPECT_EQ(scene.mark->target.x, member.markX[column]);
      const bool upper = admins->box.y < 160;
      EXPECT_EQ(scene.mark->imageId, upper ? 261 : 262);
      // The number centred over this column on the LED's side of the picture.
      bool numbered = false;
      for (const PanelText& text : scene.texts) {
        if (text.rect.x + text.rect.width / 2 != member.ledX[column] + 3) continue;
        if ((text.rect.y < 160) != upper) continue;
        EXPECT_EQ(std::stoi(text.text), port + 1);
        numbered = true;
      }
      EXPECT_TRUE(numbered);
    }
  }
}

TEST(PanelSceneTest, TwentyFivePortsLeaveTheLastColumnDark) {
  // Halves from the left: ports 1..13 up, 14..25 down; column 13 of the lower row (port 26) dark.
  Hub left(25, {2, 1, 1});
  left.linked.fill(1);
  const PanelScene scene = PanelSceneBuild(left.input);
  ExpectLeds(scene, 12, 493, 130, 118, 105);
  ExpectLeds(scene, 24, 472, 232, 244, 257);
  for (const PanelLed& led : scene.leds) {
    EXPECT_FALSE(led.box.x == 493 && led.box.y > 160) << "port index " << led.portIndex;
  }
  // Odd and even ports from the right: port 2 sits under "02" in column 13, column 1 is dark.
  Hub right(25, {2, 2, 3});
  right.linked.fill(1);
  const PanelScene rightScene = PanelSceneBuild(right.input);
  ExpectLeds(rightScene, 0, 493, 130, 118, 105);
  ExpectLeds(rightScene, 24, 238, 130, 118, 105);
  ExpectLeds(rightScene, 1, 493, 232, 244, 257);
  ExpectLeds(rightScene, 23, 259, 232, 244, 257);
}

TEST(PanelSceneTest, ThreePortsOnTheFourPortPanelFromTheRight) {
  Hub hub(3, {1, 2, 1});
  hub.linked.fill(1);
  hub.Select(kPortPhysical, 0);
  const PanelScene scene = PanelSceneBuild(hub.input);
  ExpectLeds(scene, 0, 298, 212, 224, 237);
  ExpectLeds(scene, 1, 277, 212, 224, 237);
  ExpectLeds(scene, 2, 255, 212, 224, 237);
  EXPECT_EQ(scene.leds.size(), 9u);
  ASSERT_TRUE(scene.mark);
  EXPECT_EQ(scene.mark->target.x, 296);
  EXPECT_EQ(scene.texts[0].text, "04");
}

TEST(PanelSceneTest, RowsOnlyMatterFromThirteenToTwentyFourPorts) {
  Hub small(12, {2, 1, 3});
  EXPECT_EQ(PanelSceneBuild(small.input).panel->imageId, 250);
  Hub large(26, {1, 1, 1});
  EXPECT_EQ(PanelSceneBuild(large.input).panel->imageId, 255);
  Hub middle(20, {2, 1, 1});
  EXPECT_EQ(PanelSceneBuild(middle.input).panel->imageId, 253);
  middle.input.layout.rows = 1;
  EXPECT_EQ(PanelSceneBuild(middle.input).panel->imageId, 254);
}

TEST(PanelSceneTest, MoreThanFiftyPortsGetNoPanel) {
  Hub hub(50, {2, 1, 1});
  hub.input.portCount = 51;
  hub.Select(kPortPhysical, 0);
  const PanelScene scene = PanelSceneBuild(hub.input);
  EXPECT_FALSE(scene.panel);
  EXPECT_TRUE(scene.leds.empty());
  EXPECT_TRUE(scene.texts.empty());
  EXPECT_FALSE(scene.mark);
}

// The open port map's hub: its access ports, its layout, its selection and only the entries the
// interface list gave.
TEST(PanelSceneTest, TheOpenPortMapGivesItsHub) {
  auto state = std::make_unique<PortMapState>();
  state->descriptor.row.entry.accessPorts = 8;
  state->layout = {2, 2, 3};
  state->selection.kind = kPortPhysical;
  state->selection.index = 5;
  state->tables.count = 3;
  state->tables.portAdminState[2] = 1;
  state->tables.portAdminState[3] = 1;  // past the lines read
  state->tables.hasDevices[1] = 1;
  const PanelInput input = PanelInputOf(*state);
  EXPECT_EQ(input.portCount, 8);
  EXPECT_EQ(input.layout, (PanelLayout{2, 2, 3}));
  EXPECT_EQ(input.selection.kind, kPortPhysical);
  EXPECT_EQ(input.selection.index, 5u);
  EXPECT_EQ(input.portAdminState.size(), 3u);
  EXPECT_EQ(input.hasDevices.size(), 3u);
  const PanelScene scene = PanelSceneBuild(input);
  EXPECT_EQ(LedFind(scene, 2, PanelLedKind::kAdmins)->colour, kLedGreen);
  EXPECT_EQ(LedFind(scene, 3, PanelLedKind::kAdmins)->colour, kLedRed);
  EXPECT_TRUE(LedFind(scene, 1, PanelLedKind::kConnect));
  EXPECT_TRUE(scene.mark);
}

}  // namespace
}  // namespace kestrin
