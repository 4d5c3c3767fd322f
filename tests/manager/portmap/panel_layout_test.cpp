// The panel family of the port map: which panel draws a hub, the pictures' sizes, where a port
// sits and the port-number strings, against the values the panels are drawn from.

#include "manager/portmap/panel_layout.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(PanelLayoutTest, EachHubGetsTheSmallestPanelThatHoldsIt) {
  struct Case {
    int ports;
    uint8_t rows;
    int capacity;
    bool twoRows;
    int imageId;
    int columns;
  };
  const Case cases[] = {
      {0, 1, 4, false, 248, 4},    {4, 2, 4, false, 248, 4},    {5, 1, 6, false, 248, 6},
      {8, 1, 8, false, 249, 8},    {12, 2, 12, false, 250, 12}, {13, 1, 14, false, 252, 14},
      {13, 2, 14, true, 251, 7},   {16, 2, 16, true, 251, 8},   {17, 1, 18, false, 254, 18},
      {24, 1, 24, false, 254, 24}, {24, 0, 24, true, 253, 12},  {25, 1, 26, true, 255, 13},
      {30, 2, 30, true, 256, 15},  {36, 1, 36, true, 257, 18},  {48, 2, 48, true, 257, 24},
      {49, 2, 50, true, 258, 25},  {50, 1, 50, true, 258, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ports << " ports, rows " << int(c.rows));
    const std::optional<PanelMember> member = PanelMemberFor(c.ports, c.rows);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->capacity, c.capacity);
    EXPECT_EQ(member->twoRows, c.twoRows);
    EXPECT_EQ(member->imageId, c.imageId);
    EXPECT_EQ(member->columns, c.columns);
  }
  EXPECT_FALSE(PanelMemberFor(51, 2));
  EXPECT_FALSE(PanelMemberFor(256, 2));
}

TEST(PanelLayoutTest, PicturesAreShownAtTheirFixedSizes) {
  struct Case {
    int id, sourceWidth, sourceHeight, displayWidth, displayHeight;
  };
  const Case cases[] = {
      {248, 89, 12, 225, 30},  {249, 106, 12, 265, 30}, {250, 141, 12, 355, 30},
      {252, 176, 12, 440, 30}, {251, 107, 19, 265, 50}, {254, 244, 12, 610, 30},
      {253, 141, 20, 355, 50}, {255, 149, 20, 375, 50}, {256, 176, 20, 440, 50},
      {257, 244, 20, 610, 50}, {258, 252, 20, 630, 50}, {261, 7, 6, 15, 15},
      {262, 7, 6, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::optional<PanelImageSize> size = PanelImageSizeFind(c.id);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->sourceWidth, c.sourceWidth);
    EXPECT_EQ(size->sourceHeight, c.sourceHeight);
    EXPECT_EQ(size->displayWidth, c.displayWidth);
    EXPECT_EQ(size->displayHeight, c.displayHeight);
  }
  EXPECT_EQ(PanelImageSizes().size(), 13u);
  EXPECT_FALSE(PanelImageSizeFind(259));
}

TEST(PanelLayoutTest, ColumnsFollowTheirPicture) {
  const PanelMember six = *PanelMemberFor(6, 1);
  EXPECT_EQ(six.ledX[5], 341);
  EXPECT_EQ(six.markX[5], 340);
  const PanelMember twentyFour = *PanelMemberFor(24, 1);
  EXPECT_EQ(twentyFour.ledX[9], 427);
  EXPECT_EQ(twentyFour.markX[9], 422);
  const PanelMember fourteen = *PanelMemberFor(14, 2);
  EXPECT_EQ(fourteen.ledX[6], 364);
  EXPECT_EQ(fourteen.markX[4], 315);
  // The 36-port panel alone puts its 18th column's LEDs at 600; its mark column stays.
  EXPECT_EQ(PanelMemberFor(36, 2)->ledX[17], 600);
  EXPECT_EQ(PanelMemberFor(36, 2)->markX[17], 597);
  EXPECT_EQ(PanelMemberFor(34, 2)->ledX[17], 601);
  EXPECT_EQ(PanelMemberFor(48, 2)->ledX[17], 601);
  EXPECT_EQ(PanelMemberFor(50, 2)->ledX[24], 749);
  EXPECT_EQ(PanelMemberFor(50, 2)->markX[24], 746);
}

TEST(PanelLayoutTest, PortsGoToTheirRowAndColumn) {
  struct Case {
    int ports;
    PanelLayout layout;
    int index;
    PanelRow row;
    int column;
  };
  const PanelRow up = PanelRow::kUpper;
  const PanelRow down = PanelRow::kLower;
  const Case cases[] = {
      {4, {1, 1, 1}, 0, down, 1},   {4, {1, 2, 1}, 0, down, 4},   {24, {1, 2, 4}, 23, down, 1},
      {26, {2, 1, 1}, 12, up, 13},  {26, {2, 1, 1}, 13, down, 1}, {26, {2, 1, 2}, 0, down, 1},
      {26, {2, 1, 2}, 13, up, 1},   {26, {2, 1, 3}, 1, down, 1},  {26, {2, 1, 3}, 24, up, 13},
      {26, {2, 1, 4}, 0, down, 1},  {26, {2, 1, 4}, 25, up, 13},  {26, {2, 2, 1}, 0, up, 13},
      {26, {2, 2, 3}, 25, down, 1}, {26, {2, 0, 9}, 0, down, 13}, {14, {2, 1, 1}, 7, down, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ports << " ports, side " << int(c.layout.startSide)
                                    << ", map " << int(c.layout.portMap) << ", index " << c.index);
    const PanelPlace place =
        PanelPortPlace(*PanelMemberFor(c.ports, c.layout.rows), c.layout, c.index);
    EXPECT_EQ(place.row, c.row);
    EXPECT_EQ(place.column, c.column);
  }
}

TEST(PanelLayoutTest, TwentySixPortStringsForEachSideAndMap) {
  const std::string halvesUp = "   01   02   03   04   05   06   07    08   09   10   11   12   13";
  const std::string halvesDown =
      "   14   15   16   17   18   19   20    21   22   23   24   25   26";
  const std::string odd = "   01   03   05   07   09   11   13    15   17   19   21   23   25";
  const std::string even = "   02   04   06   08   10   12   14    16   18   20   22   24   26";
  const std::string halvesUpRight =
      "   13   12   11   10   09   08   07    06   05   04   03   02   01";
  const std::string halvesDownRight =
      "   26   25   24   23   22   21   20    19   18   17   16   15   14";
  const std::string oddRight = "   25   23   21   19   17   15   13    11   09   07   05   03   01";
  const std::string evenRight =
      "   26   24   22   20   18   16   14    12   10   08   06   04   02";
  struct Case {
    uint8_t side, map;
    const std::string& upper;
    const std::string& lower;
  };
  const Case cases[] = {
      {1, 1, halvesUp, halvesDown},
      {1, 2, halvesDown, halvesUp},
      {1, 3, odd, even},
      {1, 4, even, odd},
      {2, 1, halvesUpRight, halvesDownRight},
      {2, 2, halvesDownRight, halvesUpRight},
      {2, 3, oddRight, evenRight},
      {2, 4, evenRight, oddRight},
      {7, 0, evenRight, oddRight},
  };
  const PanelMember member = *PanelMemberFor(26, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << int(c.side) << ", map " << int(c.map));
    const PanelLayout layout{2, c.side, c.map};
    EXPECT_EQ(PanelNumberString(member, layout, PanelRow::kUpper), c.upper);
    EXPECT_EQ(PanelNumberString(member, layout, PanelRow::kLower), c.lower);
  }
}

TEST(PanelLayoutTest, StringsOfOtherPanelsFollowTheRule) {
  struct Case {
    int ports;
    PanelLayout layout;
    PanelRow row;
    const char* text;
  };
  const Case cases[] = {
      {4, {1, 1, 1}, PanelRow::kLower, "  01   02   03   04"},
      {3, {1, 2, 1}, PanelRow::kLower, "  04   03   02   01"},
      {6, {2, 1, 3}, PanelRow::kLower, "  01   02   03   04    05   06"},
      {12,
       {1, 1, 1},
       PanelRow::kLower,
       "  01   02   03   04   05    06   07   08   09   10    11   12"},
      {14, {2, 2, 4}, PanelRow::kUpper, "   14   12   10   08   06   04   02"},
      {14, {2, 2, 4}, PanelRow::kLower, "   13   11   09   07   05   03   01"},
      {36,
       {2, 1, 1},
       PanelRow::kUpper,
       "   01   02   03   04   05   06   07   08   09    10   11   12   13   14   15   16   17"
       "    18"},
      {36,
       {2, 1, 1},
       PanelRow::kLower,
       "   19   20   21   22   23   24   25   26   27    28   29   30   31   32   33   34   35"
       "    36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PanelNumberString(*PanelMemberFor(c.ports, c.layout.rows), c.layout, c.row), c.text);
  }
}

}  // namespace
}  // namespace kestrin
