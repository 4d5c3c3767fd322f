#pragma once
// The main menu, the toolbar and the accelerators as data: every item with its command id, its
// text and the picture in its strip, in the order shown. The Qt layer builds its menu bar, its
// toolbar and its shortcuts from these tables; the sort items' radio marks follow the view state.

#include <cstdint>
#include <span>
#include <vector>

#include "common/view_files.h"
#include "manager/views/sort_choice.h"

namespace kestrin {

struct Manager;

// Kinds of menu items.
enum class MenuItemKind { kCommand, kSeparator, kSubMenu };

struct MenuItemSpec {
  MenuItemKind kind;
  uint32_t command;      // 0 for separators and sub-menus
  const char16_t* text;  // label, then a tab and the accelerator text when there is one
  int pictureId;         // the picture of the item's strip (manager/qt/pictures.h), or 0
  std::span<const MenuItemSpec> items;  // a sub-menu's items
};

// The six drop-down menus of the menu bar, in order.
std::span<const MenuItemSpec> MainMenu();

// The toolbar's buttons in order; 0 is a separator. Each button's tooltip is the manager string
// whose id is the command id plus kToolbarTooltipBase.
std::span<const uint32_t> ToolbarCommands();
inline constexpr uint32_t kToolbarTooltipBase = 2000;

// The keys of the accelerators, in the form of a key sequence text ("F4", "Shift+Tab", "Alt+K").
struct AcceleratorSpec {
  const char* key;
  uint32_t command;
};
std::span<const AcceleratorSpec> Accelerators();

// The text of the segment view's item for the view state's segment switch (it names what a
// choice does: "ON" while the view is off, "OFF" while it is on).
const char16_t* SegmentViewItemText(bool segmentViewOn);

// The sort item of a command of the sort sub-menus; false for any other command.
bool SortItemOf(uint32_t command, SortItem& item);

// The sort items that carry the radio mark for the view state: each list's column item and the
// direction item of that column's direction byte.
std::vector<uint32_t> SortItemsChecked(const ViewStateBlock& view);
// Has the menus show those marks (after the user chose a sort by a menu item or a column header).
void ShowSortMarks(Manager& manager);

// The picture of a pane's context-menu item by its command (manager/qt/pictures.h), or 0.
int PopupMenuPictureId(uint32_t command);

}  // namespace kestrin
