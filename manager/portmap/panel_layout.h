#pragma once
// The front panels the port map draws for hubs of 4 to 50 ports: one panel for each even capacity,
// each with its picture, its LED and mark columns and the columns before which its port-number
// strings leave a wider gap; where each port of a hub sits on its panel; and the port-number
// strings over (or under) each row.
//
// Every position is in pixels of the port map's client area. A panel of capacity P holds the
// ports of any hub of up to P ports: port index i sits where it would sit on a hub of exactly P
// ports, so that its LEDs, the number written over its column and the selection mark always
// agree; the columns of ports the hub lacks stay dark.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrin {

// The colour of the port map's panel area, shared by the port map and the route map (0x00BBGGRR).
inline constexpr uint32_t kPanelBackground = 0x00E6F5E6;

// The largest hub that gets a panel; a hub with more physical ports is drawn without one.
inline constexpr int kPanelMaxPorts = 50;
inline constexpr int kPanelMaxColumns = 25;

// The pictures of the panels and of the selection mark.
inline constexpr int kPanelImage4To6 = 248;
inline constexpr int kPanelImage8 = 249;
inline constexpr int kPanelImage10To12 = 250;
inline constexpr int kPanelImage14To16TwoRows = 251;
inline constexpr int kPanelImage14To16 = 252;
inline constexpr int kPanelImage18To24TwoRows = 253;
inline constexpr int kPanelImage18To24 = 254;
inline constexpr int kPanelImage26 = 255;
inline constexpr int kPanelImage28To32 = 256;
inline constexpr int kPanelImage34To48 = 257;
inline constexpr int kPanelImage50 = 258;
inline constexpr int kPanelMarkUpper = 261;  // the mark on the upper row of a two-row panel
inline constexpr int kPanelMarkLower = 262;  // the mark on a one-row panel and on the lower row

// A picture's size as it is made and as it is shown (stretched, without smoothing).
struct PanelImageSize {
  int imageId = 0;
  int sourceWidth = 0;
  int sourceHeight = 0;
  int displayWidth = 0;
  int displayHeight = 0;
};

// The size of picture `imageId`, or nullopt for an id that is not one of the thirteen.
std::optional<PanelImageSize> PanelImageSizeFind(int imageId);
// The thirteen pictures, panels first, then the two marks.
std::span<const PanelImageSize> PanelImageSizes();

// The sockets of a panel picture: how many columns it has (on each row) and the x of each
// column's LEDs and of its selection mark, column 1 first. Nullopt for the marks and unknown ids.
struct PanelImageColumns {
  int count = 0;
  std::array<int, kPanelMaxColumns> ledX{};
  std::array<int, kPanelMaxColumns> markX{};
};
std::optional<PanelImageColumns> PanelImageColumnsFind(int imageId);

// The port layout of a hub as the port map keeps it in memory (the names of its values and its
// file are in manager/portmap/port_layout.h). rows: 1 one row, any other value two rows (read only
// by the 14- to 24-port panels). startSide: 1 numbers run from the left, any other value from the
// right. portMap: 1 halves, first half up; 2 halves, first half down; 3 odd ports up, even ports
// down; any other value odd ports down, even ports up.
struct PanelLayout {
  uint8_t rows = 1;
  uint8_t startSide = 1;
  uint8_t portMap = 1;
  bool operator==(const PanelLayout&) const = default;
};

// One panel: its capacity P, one or two rows of `columns` columns, its picture, the x of each
// column's LEDs and of the selection mark, and which columns (counted from 1) the port-number
// strings precede with four spaces instead of three.
struct PanelMember {
  int capacity = 0;
  bool twoRows = false;
  int imageId = 0;
  int columns = 0;
  std::array<int, kPanelMaxColumns> ledX{};
  std::array<int, kPanelMaxColumns> markX{};
  std::array<bool, kPanelMaxColumns + 1> wideGapBefore{};
};

// The panel that draws a hub of `portCount` physical ports: the smallest capacity not below it
// (0 ports take the 4-port panel), in one or two rows as `rows` asks where a 14- to 24-port panel
// offers both (1 one row, any other value two). Nullopt above 50 ports.
std::optional<PanelMember> PanelMemberFor(int portCount, int rows);

enum class PanelRow { kUpper, kLower };  // a one-row panel has only its lower row

// Where a port sits: its row and its column (counted from 1).
struct PanelPlace {
  PanelRow row = PanelRow::kLower;
  int column = 0;
};

// The place of port index `portIndex` (0 .. capacity - 1) on `member` with this layout. A start
// side other than kStartLeft counts from the right; a port map other than 1, 2 or 3 acts as
// kPortMapLowerUpper.
PanelPlace PanelPortPlace(const PanelMember& member, const PanelLayout& layout, int portIndex);

// The port-number string of one row: the port numbers of its columns from column 1 on, in two
// digits, after two spaces (one-row panels) or three (two-row panels) before the first and three
// or four before each further one.
std::string PanelNumberString(const PanelMember& member, const PanelLayout& layout, PanelRow row);

}  // namespace kestrin
