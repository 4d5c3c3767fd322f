#pragma once
// The manager's main window: the menus (manager/qt/main_menus.h), the toolbar row with the date
// bar and the search lamp, the site row with the site combo and the engine's pictures, the tree
// pane on the left and the list pane above the info pane on the right with their splitters, and a
// status bar. It opens where the core places it, keeps its menus in step with the engine and the
// focused list (manager/window/menu_state.h), and keeps the view files when it closes.

#include <QMainWindow>
#include <string_view>

#include "manager/link/message_log.h"
#include "manager/manager_ui.h"
#include "manager/qt/main_menus.h"
#include "manager/qt/view_fonts.h"
#include "manager/window/pane_focus.h"
#include "manager/window/window_placement.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolBar;

namespace kestrin {

struct Manager;
class DateBar;
class EngineIcons;
class InfoPane;
class ListPane;
class PaneSplitter;
class PaneWidget;
class QtManagerUi;
class SearchLamp;
class TreePane;

class MainWindow : public QMainWindow {
 public:
  MainWindow(Manager& manager, QtManagerUi& ui);
  ~MainWindow() override;

  // Gives the window its first place and shows it.
  void Place(const WindowPlacement& placement);

  // Appends a line to the message log and shows it at once.
  void AppendMessageLog(std::u16string_view text, char kind);
  void ShowMessageLogChanges(const MessageLogChanges& changes);
  void SetCommandEnabled(uint32_t commandId, bool enabled);
  void SetCommandText(uint32_t commandId, std::u16string_view text);
  void SetCommandChecked(uint32_t commandId);
  // The menu update of the core: steps 5, 4 and 3 wait 50 ms each before the next, step 2 fills
  // the site combo again first, any other recomputes at once.
  void UpdateMenus(int step);
  // Enables and greys the commands from the engine's state, the focused list and the selection.
  void RecomputeMenus();
  void SetSearchLamp(bool on);
  void ShowEngineState();
  void RefreshPane(Pane pane, int what, int64_t param);
  // Runs a pane's command as if chosen in its context menu.
  void PaneCommand(Pane pane, uint32_t command, int64_t item);
  // Brings the window to the front with the keyboard focus in `pane`; with `update` the lists'
  // focus flags follow the list the pane shows and the menus are recomputed.
  void ActivatePane(Pane pane, bool update);
  // Empties the site combo and puts the site's name in it.
  void FillSiteCombo();

  QAction* Action(uint32_t commandId) const;
  QAction* ToolbarAction(uint32_t commandId) const;
  QMenu* DropDown(int index) const { return menus_.dropDowns[static_cast<size_t>(index)]; }
  QMenu* NewDevicesMenu() const { return menus_.newDevices; }
  QToolBar* Toolbar() const { return toolbar_; }
  DateBar* Dates() const { return dateBar_; }
  SearchLamp* Lamp() const { return lamp_; }
  EngineIcons* Icons() const { return engineIcons_; }
  QComboBox* SiteCombo() const { return siteCombo_; }
  TreePane* Tree() const { return tree_; }
  ListPane* List() const { return list_; }
  InfoPane* Info() const { return info_; }
  PaneSplitter* Sides() const { return sides_; }
  PaneSplitter* Right() const { return right_; }
  QPlainTextEdit* MessageLog() const;
  bool SearchLampOn() const;
  const ViewFonts& Fonts() const { return fonts_; }
  FocusTarget Focused() const { return focused_; }
  // Gives the keyboard focus to a pane (as ActivatePane with `update`) or the site combo.
  void FocusTargetSet(FocusTarget target);

  // The splitter positions in the frame's coordinates (manager/window/frame_layout.h).
  int SplitterX() const;
  int SplitterY() const;

  // Places the frame's children for the frame area's size.
  void LayoutFrame();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class FrameArea;

  void Command(uint32_t commandId);
  void PaneFocused(Pane pane);
  PaneWidget* PaneOf(Pane pane) const;
  void SplittersMoved();
  int FrameOffset() const;

  Manager& manager_;
  QtManagerUi& ui_;
  ViewFonts fonts_;
  MainMenus menus_;
  FrameArea* frame_;
  QToolBar* toolbar_;
  DateBar* dateBar_;
  SearchLamp* lamp_;
  QLabel* siteLabel_;
  QComboBox* siteCombo_;
  EngineIcons* engineIcons_;
  PaneSplitter* sides_;  // tree | list and info
  PaneSplitter* right_;  // list / info
  TreePane* tree_;
  ListPane* list_;
  InfoPane* info_;
  FocusTarget focused_ = FocusTarget::kTree;
  bool toolbarShown_ = true;
};

}  // namespace kestrin
