#pragma once
// The manager's two view files in the installation folder: the window layout KestrinShow.ctl
// and the view state KestrinView.ctl, read once at start and written once at exit. This file
// holds their layouts, defaults and clamps; the windows that fill them are the manager's.

#include <cstddef>
#include <cstdint>

namespace kestrin {

inline constexpr int kLayoutLists = 6;     // switch, alert, history, linked, hub history, scan
inline constexpr int kLayoutColumns = 14;  // widths kept per list

#pragma pack(push, 1)

// The main window's placement as the platform reported it (length field 44).
struct WindowPlacementRecord {
  uint32_t length;
  uint32_t flags;
  uint32_t showCommand;
  int32_t minPosition[2];
  int32_t maxPosition[2];
  int32_t normalLeft;
  int32_t normalTop;
  int32_t normalRight;
  int32_t normalBottom;
};

struct WindowLayoutRecord {  // KestrinShow.ctl
  WindowPlacementRecord placement;
  uint32_t flags;  // bit 0 toolbar shown, bit 1 status bar shown
  int32_t splitterX;
  int32_t splitterY;
  uint16_t columnWidths[kLayoutLists][kLayoutColumns];
  uint8_t unused224[56];
};

struct ViewStateBlock {  // KestrinView.ctl
  uint16_t toolbarShow;  // show command: 5 shown, 0 hidden
  uint16_t statusBarShow;
  int32_t splitterX;
  int32_t splitterY;
  uint8_t runtime12[120];  // run-time handles: meaningless in the file, written as 0
  uint32_t listTab;        // selected tab of the list pane
  uint32_t infoTabs[4];    // selected tabs of the info pane's tab strips
  uint8_t runtime152[86];  // run-time handles: written as 0
  uint8_t switchSortColumn;
  uint8_t switchSortDirection;  // 0 ascending
  uint8_t alertSortColumn;
  uint8_t alertSortDirection;
  uint8_t linkedSortColumn;
  uint8_t linkedSortDirection;
  uint8_t unused244[2];
  uint8_t switchColumnDirections[16];
  uint8_t alertColumnDirections[16];
  uint8_t linkedColumnDirections[16];
  uint8_t commandByte;  // used by the main command handler
  uint8_t segmentView;  // segment view on
  uint8_t clearedAtStart;
  uint8_t unused297;
  uint16_t treeViewMode;  // 0 at start
  uint16_t shownGroupId;  // 0 at start
  uint8_t unused302[2];
  int32_t selectedSwitchId;  // -1 none
  int32_t selectedScanId;
  int32_t selectedAlertKey;
  int32_t selectedLinkedKey;
  uint8_t listFocus[7];  // switch, history, alert; linked, hub history, scan detail, alert detail
  uint8_t unused327;
};

#pragma pack(pop)

static_assert(sizeof(WindowPlacementRecord) == 44);
static_assert(offsetof(WindowPlacementRecord, normalLeft) == 28);
static_assert(sizeof(WindowLayoutRecord) == 280);
static_assert(offsetof(WindowLayoutRecord, flags) == 44);
static_assert(offsetof(WindowLayoutRecord, splitterX) == 48);
static_assert(offsetof(WindowLayoutRecord, splitterY) == 52);
static_assert(offsetof(WindowLayoutRecord, columnWidths) == 56);
static_assert(offsetof(WindowLayoutRecord, unused224) == 224);

static_assert(sizeof(ViewStateBlock) == 328);
static_assert(offsetof(ViewStateBlock, splitterX) == 4);
static_assert(offsetof(ViewStateBlock, splitterY) == 8);
static_assert(offsetof(ViewStateBlock, runtime12) == 12);
static_assert(offsetof(ViewStateBlock, listTab) == 132);
static_assert(offsetof(ViewStateBlock, infoTabs) == 136);
static_assert(offsetof(ViewStateBlock, runtime152) == 152);
static_assert(offsetof(ViewStateBlock, switchSortColumn) == 238);
static_assert(offsetof(ViewStateBlock, alertSortColumn) == 240);
static_assert(offsetof(ViewStateBlock, linkedSortColumn) == 242);
static_assert(offsetof(ViewStateBlock, switchColumnDirections) == 246);
static_assert(offsetof(ViewStateBlock, alertColumnDirections) == 262);
static_assert(offsetof(ViewStateBlock, linkedColumnDirections) == 278);
static_assert(offsetof(ViewStateBlock, commandByte) == 294);
static_assert(offsetof(ViewStateBlock, segmentView) == 295);
static_assert(offsetof(ViewStateBlock, clearedAtStart) == 296);
static_assert(offsetof(ViewStateBlock, treeViewMode) == 298);
static_assert(offsetof(ViewStateBlock, shownGroupId) == 300);
static_assert(offsetof(ViewStateBlock, selectedSwitchId) == 304);
static_assert(offsetof(ViewStateBlock, selectedLinkedKey) == 316);
static_assert(offsetof(ViewStateBlock, listFocus) == 320);

inline constexpr uint32_t kLayoutFlagToolbar = 0x1;
inline constexpr uint32_t kLayoutFlagStatusBar = 0x2;

// Default sort columns: switch list 2, alert list 0, linked-device list 1.
inline constexpr uint8_t kDefaultSwitchSortColumn = 2;
inline constexpr uint8_t kDefaultAlertSortColumn = 0;
inline constexpr uint8_t kDefaultLinkedSortColumn = 1;

// Splitter limits at exit: x at least 150 and at most the window's normal width minus 120, y at
// least 180 and at most its normal height minus 140.
inline constexpr int32_t kSplitterMinX = 150;
inline constexpr int32_t kSplitterRightMargin = 120;
inline constexpr int32_t kSplitterMinY = 180;
inline constexpr int32_t kSplitterBottomMargin = 140;

// Flags 3, splitters 260 and 350, the default column widths, placement length 44.
WindowLayoutRecord WindowLayoutDefaults();

// A cleared view state with the default sort state and tabs and no selection.
ViewStateBlock ViewStateDefaults();

// Sort columns 2, 0, 1 with direction 0 and every per-column direction 0; list tab 0, info tabs
// 2, 0, 0, 0.
void ViewStateResetSortAndTabs(ViewStateBlock& view);

// A sort column outside its list's set ({1, 2, 6, 7, 8}, {0, 1, 2, 4, 5, 6}, {1, 2, 3, 7, 8, 9})
// goes back to its default, and that list's direction and per-column directions are cleared.
void ViewStateValidateSortColumns(ViewStateBlock& view);

// Clears what has no meaning outside a run (the handle areas) and the byte cleared at start.
void ViewStateClearRuntime(ViewStateBlock& view);

// Keeps the splitters inside the window's normal size (limits above). When the window is too
// small for both limits, the lower one wins.
void ViewStateClampSplitters(ViewStateBlock& view, int32_t normalWidth, int32_t normalHeight);

// The layout to store at exit: placement, flags from the show commands (toolbar shown when its
// command is not 0, status bar when above 0), the splitters and the column widths.
WindowLayoutRecord WindowLayoutFill(const WindowPlacementRecord& placement,
                                    const ViewStateBlock& view,
                                    const uint16_t (&columnWidths)[kLayoutLists][kLayoutColumns]);

}  // namespace kestrin
