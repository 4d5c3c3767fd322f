#include "manager/portmap/panel_layout.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "manager/portmap/port_layout.h"

namespace kestrin {
namespace {

// Shown sizes are the made sizes times 5/2, except where the picture keeps a fixed width or
// height so that it fits the dialog.
constexpr PanelImageSize kImageSizes[] = {
    {kPanelImage4To6, 89, 12, 225, 30},
    {kPanelImage8, 106, 12, 265, 30},
    {kPanelImage10To12, 141, 12, 355, 30},
    {kPanelImage14To16, 176, 12, 440, 30},
    {kPanelImage14To16TwoRows, 107, 19, 265, 50},
    {kPanelImage18To24, 244, 12, 610, 30},
    {kPanelImage18To24TwoRows, 141, 20, 355, 50},
    {kPanelImage26, 149, 20, 375, 50},
    {kPanelImage28To32, 176, 20, 440, 50},
    {kPanelImage34To48, 244, 20, 610, 50},
    {kPanelImage50, 252, 20, 630, 50},
    {kPanelMarkUpper, 7, 6, 15, 15},
    {kPanelMarkLower, 7, 6, 15, 15},
};

// The columns of each panel picture: the left edge of each column's LEDs and of the selection
// mark, column 1 first. They fit the sockets of the picture that goes with them.
struct ImageColumns {
  int imageId;
  std::initializer_list<int> ledX;
  std::initializer_list<int> markX;
};

const ImageColumns kImageColumns[] = {
    {kPanelImage4To6, {234, 255, 277, 298, 320, 341}, {230, 252, 274, 296, 318, 340}},
    {kPanelImage8,
     {234, 255, 276, 297, 318, 339, 360, 381},
     {229, 251, 272, 294, 316, 337, 359, 381}},
    {kPanelImage10To12,
     {234, 255, 277, 298, 319, 341, 362, 385, 406, 427, 450, 471},
     {230, 252, 273, 295, 317, 338, 361, 382, 404, 426, 448, 470}},
    {kPanelImage14To16,
     {234, 255, 277, 298, 319, 342, 363, 385, 406, 427, 450, 471, 492, 513, 537, 558},
     {230, 252, 274, 295, 317, 339, 360, 382, 403, 425, 447, 468, 491, 512, 534, 556}},
    {kPanelImage18To24,
     {234, 255, 277, 298, 319, 342, 363, 385, 406, 427, 449, 470,
      491, 513, 534, 557, 578, 599, 620, 641, 662, 683, 705, 726},
     {229, 251, 273, 294, 316, 337, 359, 380, 402, 422, 445, 466,
      487, 509, 530, 552, 573, 595, 617, 638, 660, 682, 704, 726}},
    {kPanelImage14To16TwoRows,
     {238, 259, 280, 301, 322, 343, 364, 385},
     {230, 252, 273, 295, 315, 338, 359, 381}},
    {kPanelImage18To24TwoRows,
     {238, 259, 280, 301, 322, 343, 364, 388, 409, 430, 452, 473},
     {230, 252, 274, 296, 317, 340, 360, 383, 404, 425, 448, 469}},
    {kPanelImage26,
     {238, 259, 280, 301, 322, 343, 364, 387, 408, 429, 451, 472, 493},
     {230, 252, 274, 296, 317, 340, 360, 383, 404, 425, 448, 469, 490}},
    {kPanelImage28To32,
     {238, 259, 280, 301, 322, 343, 364, 387, 408, 429, 451, 473, 494, 515, 538, 559},
     {230, 252, 274, 296, 317, 339, 360, 382, 404, 425, 447, 469, 490, 512, 534, 556}},
    {kPanelImage34To48,
     {238, 259, 280, 301, 322, 343, 364, 387, 408, 429, 451, 473,
      494, 515, 536, 557, 578, 601, 622, 643, 664, 685, 707, 728},
     {230, 252, 274, 295, 317, 339, 360, 382, 403, 425, 447, 468,
      489, 511, 533, 554, 575, 597, 619, 639, 660, 681, 704, 725}},
    {kPanelImage50,
     {238, 259, 280, 301, 322, 343, 364, 387, 408, 429, 451, 473, 494,
      515, 536, 557, 578, 601, 622, 643, 664, 685, 707, 728, 749},
     {230, 252, 274, 295, 317, 339, 360, 382, 403, 425, 447, 468, 489,
      511, 533, 554, 575, 597, 619, 639, 660, 681, 704, 725, 746}},
};

// One panel layout of the family: capacity, rows, picture and the wide gaps of its strings.
struct MemberRow {
  int capacity;
  bool twoRows;
  int imageId;
  std::initializer_list<int> wideGaps;
};

// The 4- to 12-port panels have one row, the 26- to 50-port panels two; the 14- to 24-port
// panels have both forms.
const MemberRow kOneRowMembers[] = {
    {4, false, kPanelImage4To6, {}},
    {6, false, kPanelImage4To6, {5}},
    {8, false, kPanelImage8, {}},
    {10, false, kPanelImage10To12, {6}},
    {12, false, kPanelImage10To12, {6, 11}},
    {14, false, kPanelImage14To16, {6, 11}},
    {16, false, kPanelImage14To16, {6, 11, 15}},
    {18, false, kPanelImage18To24, {11, 16}},
    {20, false, kPanelImage18To24, {11, 16}},
    {22, false, kPanelImage18To24, {11, 16}},
    {24, false, kPanelImage18To24, {11, 16, 23}},
};

const MemberRow kTwoRowMembers[] = {
    {14, true, kPanelImage14To16TwoRows, {}},
    {16, true, kPanelImage14To16TwoRows, {}},
    {18, true, kPanelImage18To24TwoRows, {8}},
    {20, true, kPanelImage18To24TwoRows, {8}},
    {22, true, kPanelImage18To24TwoRows, {8}},
    {24, true, kPanelImage18To24TwoRows, {8}},
    {26, true, kPanelImage26, {8}},
    {28, true, kPanelImage28To32, {9}},
    {30, true, kPanelImage28To32, {9, 15}},
    {32, true, kPanelImage28To32, {9, 15}},
    {34, true, kPanelImage34To48, {10}},
    {36, true, kPanelImage34To48, {10, 18}},
    {38, true, kPanelImage34To48, {10, 18}},
    {40, true, kPanelImage34To48, {10, 18}},
    {42, true, kPanelImage34To48, {10, 18}},
    {44, true, kPanelImage34To48, {10, 18}},
    {46, true, kPanelImage34To48, {10, 18}},
    {48, true, kPanelImage34To48, {10, 18}},
    {50, true, kPanelImage50, {10, 18}},
};

// The 36-port panel puts the LEDs of its 18th column one pixel left of the other panels of its
// picture.
constexpr int kPanel36Column18LedX = 600;

PanelMember MemberMake(const MemberRow& row) {
  PanelMember member;
  member.capacity = row.capacity;
  member.twoRows = row.twoRows;
  member.imageId = row.imageId;
  member.columns = row.twoRows ? row.capacity / 2 : row.capacity;
  const PanelImageColumns columns = *PanelImageColumnsFind(row.imageId);
  member.ledX = columns.ledX;
  member.markX = columns.markX;
  if (row.capacity == 36) member.ledX[17] = kPanel36Column18LedX;
  for (int column : row.wideGaps) member.wideGapBefore[column] = true;
  return member;
}

// Where a port's group goes: the first group up for port maps 1 and 3, down for the others.
bool FirstGroupUp(int portMap) { return portMap == kPortMapUpper || portMap == kPortMapUpperLower; }
// Port maps 1 and 2 split the ports in halves, the others in odd and even port numbers.
bool SplitInHalves(int portMap) { return portMap == kPortMapUpper || portMap == kPortMapLower; }

}  // namespace

std::optional<PanelImageSize> PanelImageSizeFind(int imageId) {
  for (const PanelImageSize& size : kImageSizes) {
    if (size.imageId == imageId) return size;
  }
  return std::nullopt;
}

std::span<const PanelImageSize> PanelImageSizes() { return kImageSizes; }

std::optional<PanelImageColumns> PanelImageColumnsFind(int imageId) {
  for (const ImageColumns& image : kImageColumns) {
    if (image.imageId != imageId) continue;
    PanelImageColumns columns;
    columns.count = static_cast<int>(image.ledX.size());
    std::copy(image.ledX.begin(), image.ledX.end(), columns.ledX.begin());
    std::copy(image.markX.begin(), image.markX.end(), columns.markX.begin());
    return columns;
  }
  return std::nullopt;
}

std::optional<PanelMember> PanelMemberFor(int portCount, int rows) {
  if (portCount > kPanelMaxPorts) return std::nullopt;
  const int capacity = std::max(4, portCount + portCount % 2);
  const bool oneRow = capacity <= 12 || (capacity <= 24 && rows == 1);
  if (oneRow) {
    for (const MemberRow& row : kOneRowMembers) {
      if (row.capacity == capacity) return MemberMake(row);
    }
  } else {
    for (const MemberRow& row : kTwoRowMembers) {
      if (row.capacity == capacity) return MemberMake(row);
    }
  }
  return std::nullopt;
}

PanelPlace PanelPortPlace(const PanelMember& member, const PanelLayout& layout, int portIndex) {
  const bool forward = layout.startSide == kStartLeft;
  const int columns = member.columns;
  if (!member.twoRows) {
    return {PanelRow::kLower, forward ? portIndex + 1 : columns - portIndex};
  }
  bool firstGroup;
  int place;
  if (SplitInHalves(layout.portMap)) {
    firstGroup = portIndex < columns;
    place = portIndex % columns;
  } else {
    firstGroup = portIndex % 2 == 0;
    place = portIndex / 2;
  }
  const bool up = firstGroup == FirstGroupUp(layout.portMap);
  return {up ? PanelRow::kUpper : PanelRow::kLower, forward ? place + 1 : columns - place};
}

std::string PanelNumberString(const PanelMember& member, const PanelLayout& layout, PanelRow row) {
  std::array<int, kPanelMaxColumns + 1> numberOfColumn{};
  for (int port = 0; port < member.capacity; ++port) {
    const PanelPlace place = PanelPortPlace(member, layout, port);
    if (place.row == row) numberOfColumn[place.column] = port + 1;
  }
  std::string text;
  for (int column = 1; column <= member.columns; ++column) {
    int gap = member.wideGapBefore[column] ? 4 : 3;
    if (column == 1) gap = member.twoRows ? 3 : 2;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", numberOfColumn[column]);
    text.append(gap, ' ');
    text += number;
  }
  return text;
}

}  // namespace kestrin
