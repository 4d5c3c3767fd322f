#pragma once
// The main window's menus, toolbar and accelerators, made from the core's tables
// (manager/window/main_menu.h). One QAction per command serves the menu item, the toolbar button
// and the accelerator, so greying a command greys all three.

#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "common/view_files.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace kestrin {

struct MainMenus {
  std::map<uint32_t, QAction*> actions;         // the menus' items, by command id
  std::map<uint32_t, QAction*> toolbarActions;  // the toolbar's buttons, by command id
  std::array<QMenu*, 6> dropDowns{};            // the menu bar's six menus, in order
  QMenu* newDevices = nullptr;                  // the new-device sub-menu of the engine menu
};

// Fills the menu bar and binds each command to `command`. The texts with an accelerator text
// (after a tab) get that key as their action's shortcut; the other accelerators become shortcuts
// of `window`.
MainMenus BuildMainMenus(QMenuBar* bar, QWidget* window,
                         const std::function<void(uint32_t)>& command);

// Fills the toolbar with a button per command, with its picture and its tooltip from the string
// table. A command's button and its menu item are enabled and greyed together by the window.
void BuildToolbar(QToolBar* toolbar, MainMenus& menus,
                  const std::function<void(uint32_t)>& command);

// A menu picture (manager/qt/pictures.h) as an item's icon, with its greyed form.
QIcon MenuIcon(int pictureId);

// Puts the radio marks of the sort items where the view state says.
void PlaceSortChecks(const MainMenus& menus, const ViewStateBlock& view);

}  // namespace kestrin
