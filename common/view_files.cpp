#include "common/view_files.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace kestrin {
namespace {

constexpr uint16_t kDefaultWidths[kLayoutLists][kLayoutColumns] = {
    {24, 160, 120, 120, 160, 160, 80, 80, 130},              // switch list
    {120, 90, 160, 120, 80, 130, 130},                       // alert list
    {86, 74, 130, 130, 70, 76, 76, 76},                      // history list
    {24, 120, 160, 160, 140, 120, 160, 160, 180, 130, 160},  // linked devices
    {70, 80, 80, 130, 130, 80, 90, 90},                      // hub search history
    {160, 160, 100, 120, 120, 160, 160, 100, 100, 100},      // scan detail
};

bool OneOf(uint8_t value, std::initializer_list<uint8_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

void ResetList(uint8_t& column, uint8_t& direction, uint8_t (&directions)[16], uint8_t value) {
  column = value;
  direction = 0;
  std::memset(directions, 0, sizeof directions);
}

}  // namespace

WindowLayoutRecord WindowLayoutDefaults() {
  WindowLayoutRecord layout;
  std::memset(&layout, 0, sizeof layout);
  layout.placement.length = sizeof(WindowPlacementRecord);
  layout.flags = kLayoutFlagToolbar | kLayoutFlagStatusBar;
  layout.splitterX = 260;
  layout.splitterY = 350;
  std::memcpy(layout.columnWidths, kDefaultWidths, sizeof kDefaultWidths);
  return layout;
}

ViewStateBlock ViewStateDefaults() {
  ViewStateBlock view;
  std::memset(&view, 0, sizeof view);
  ViewStateResetSortAndTabs(view);
  view.selectedSwitchId = -1;
  view.selectedScanId = -1;
  view.selectedAlertKey = -1;
  view.selectedLinkedKey = -1;
  return view;
}

void ViewStateResetSortAndTabs(ViewStateBlock& view) {
  ResetList(view.switchSortColumn, view.switchSortDirection, view.switchColumnDirections,
            kDefaultSwitchSortColumn);
  ResetList(view.alertSortColumn, view.alertSortDirection, view.alertColumnDirections,
            kDefaultAlertSortColumn);
  ResetList(view.linkedSortColumn, view.linkedSortDirection, view.linkedColumnDirections,
            kDefaultLinkedSortColumn);
  view.listTab = 0;
  view.infoTabs[0] = 2;
  view.infoTabs[1] = 0;
  view.infoTabs[2] = 0;
  view.infoTabs[3] = 0;
}

void ViewStateValidateSortColumns(ViewStateBlock& view) {
  if (!OneOf(view.switchSortColumn, {1, 2, 6, 7, 8})) {
    ResetList(view.switchSortColumn, view.switchSortDirection, view.switchColumnDirections,
              kDefaultSwitchSortColumn);
  }
  if (!OneOf(view.alertSortColumn, {0, 1, 2, 4, 5, 6})) {
    ResetList(view.alertSortColumn, view.alertSortDirection, view.alertColumnDirections,
              kDefaultAlertSortColumn);
  }
  if (!OneOf(view.linkedSortColumn, {1, 2, 3, 7, 8, 9})) {
    ResetList(view.linkedSortColumn, view.linkedSortDirection, view.linkedColumnDirections,
              kDefaultLinkedSortColumn);
  }
}

void ViewStateClearRuntime(ViewStateBlock& view) {
  std::memset(view.runtime12, 0, sizeof view.runtime12);
  std::memset(view.runtime152, 0, sizeof view.runtime152);
  view.clearedAtStart = 0;
}

void ViewStateClampSplitters(ViewStateBlock& view, int32_t normalWidth, int32_t normalHeight) {
  const int64_t maxX = static_cast<int64_t>(normalWidth) - kSplitterRightMargin;
  const int64_t maxY = static_cast<int64_t>(normalHeight) - kSplitterBottomMargin;
  view.splitterX = static_cast<int32_t>(
      std::max<int64_t>(kSplitterMinX, std::min<int64_t>(view.splitterX, maxX)));
  view.splitterY = static_cast<int32_t>(
      std::max<int64_t>(kSplitterMinY, std::min<int64_t>(view.splitterY, maxY)));
}

WindowLayoutRecord WindowLayoutFill(const WindowPlacementRecord& placement,
                                    const ViewStateBlock& view,
                                    const uint16_t (&columnWidths)[kLayoutLists][kLayoutColumns]) {
  WindowLayoutRecord layout;
  std::memset(&layout, 0, sizeof layout);
  layout.placement = placement;
  layout.placement.length = sizeof(WindowPlacementRecord);
  if (view.toolbarShow != 0) layout.flags |= kLayoutFlagToolbar;
  if (view.statusBarShow > 0) layout.flags |= kLayoutFlagStatusBar;
  layout.splitterX = view.splitterX;
  layout.splitterY = view.splitterY;
  std::memcpy(layout.columnWidths, columnWidths, sizeof layout.columnWidths);
  return layout;
}

}  // namespace kestrin
