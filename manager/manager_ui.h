#pragma once
// The one interface through which the manager's core reaches the screen.
//
// The core holds every rule, guard, state machine and file access of the manager and knows no
// widget: whenever it must ask the user something, open a dialog, refresh a pane or write a line
// into the message log, it calls this interface. The Qt layer implements it over the real windows
// (manager/qt/qt_manager_ui.h); tests implement it with a recording fake and never show a window.
//
// Threads: the core's state belongs to the GUI thread. The only functions another thread (the
// engine reader, the engine start) may call is Post; everything else is called on the GUI thread
// only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrin {

struct Manager;

// Message boxes: "Warning-Message" (question icon), "Error-Message" (exclamation icon),
// "Confirm-Message" (question icon).
enum class MessageKind { kWarning, kError, kConfirm };
enum class MessageButtons { kOk, kYesNo };
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Who owns a box: the main window, or nobody (start-up failures, before the window exists).
enum class MessageOwner { kMainWindow, kNone };

// The panes of the main window, as refresh requests name them.
enum class Pane { kTree, kList, kInfo };

// What can have the keyboard focus in the main window: a pane, or the site combo.
enum class FocusTarget { kTree, kList, kInfo, kSiteCombo };

// The menu update that recomputes at once, and the one that recomputes after three short delays
// (once the panes have taken their new selection).
inline constexpr int kMenuUpdateNow = 6;
inline constexpr int kMenuUpdateDelayed = 5;
// The menu update that first refills the site list (after the site's name changed).
inline constexpr int kMenuUpdateRefillSite = 2;

// Kinds of message log lines: normal, or an error (shown in red).
inline constexpr char kLogNormal = 'S';
inline constexpr char kLogError = 'E';

// The manager's dialogs that the commands open, by their template numbers (the search-condition
// sheet by its first page), with what their two parameters carry.
enum class DialogId : int {
  kNewGroup = 404,          // none; the new group is the last one of the record
  kRenameGroup = 405,       // first: the group's id
  kWhiteList = 406,         // none
  kNewSwitch = 408,         // in: {-1, group id} locks the group, {-2, hub id} edits that hub,
                            // any other pair lets the user choose; out: {group id, hub id}
  kMoveSwitch = 409,        // in: second the hub's id; out: {source group id, hub id,
                            // destination group id}
  kSearchConditions = 410,  // none
  kDeviceSettings = 416,    // first: the device key
  kDeviceDetails = 421,     // first: the device key
  kPrinterDetails = 422,    // first: the device key of a printer or UPS
  kSwitchDetails = 423,     // first: the hub's id
  kDeviceAdmins = 424,      // first: 0 the selected hub's devices; 0x10000 the new devices of
                            // search `third` on hub `second`; any other value the new devices
                            // of the search with that id
  kAlertSettings = 426,     // none
  kHistoryDeletion = 431,   // none
  kRouteMap = 433,          // first: the device key
  kPortMap = 434,           // first: the hub's id
  kHostResources = 436,     // first: the device key
  kReportSchedule = 437,    // none
};
// The first parameter with which dialog 408 edits a registered hub: {kEditSwitchMode, hub id}.
inline constexpr int32_t kEditSwitchMode = -2;

// What a dialog returns.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancelled = 2;

struct DialogParams {
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
};

// A save dialog: its title, filter (Qt's form, "CSV (*.csv)"), the extension a name without one
// gets, and the folder it starts in (empty: the dialogs' own choice).
struct SaveDialogRequest {
  std::u16string_view title;
  std::u16string_view filter;
  std::u16string_view defaultExtension;
  std::u16string startFolder;
};

class ManagerUi {
 public:
  virtual ~ManagerUi() = default;

  // Runs `call` on the GUI thread, after `delayMs` milliseconds, in the order of posting. Safe
  // from any thread. Calls posted before the main window exists wait until it does, so nothing
  // the engine says during start-up is lost; calls still waiting when the manager ends are
  // dropped.
  virtual void Post(std::function<void()> call, int delayMs = 0) = 0;

  // Shows a modal message box and returns the answer (kAnswerOk, kAnswerYes, kAnswerNo).
  virtual int MessageBox(MessageKind kind, std::u16string_view text,
                         MessageButtons buttons = MessageButtons::kOk,
                         MessageOwner owner = MessageOwner::kMainWindow) = 0;

  // Appends one line to the message log.
  virtual void AppendMessageLog(std::u16string_view text, char kind) = 0;

  // Enables or greys a command of the menus and the toolbar (manager/command_ids.h).
  virtual void SetCommandEnabled(uint32_t commandId, bool enabled) = 0;
  // Gives a command of the menus a new text (manager/window/main_menu.h has the texts).
  virtual void SetCommandText(uint32_t commandId, std::u16string_view text) = 0;
  // Sets the radio mark of an item of the sort sub-menus; the other items of its group lose it.
  virtual void SetCommandChecked(uint32_t commandId) = 0;
  // Recomputes which commands are enabled; `step` as the main window's menu update takes it.
  virtual void UpdateMenus(int step) = 0;
  // Starts (true) or stops the search lamp's animation.
  virtual void SearchLamp(bool on) = 0;
  // Redraws the engine's status icons after EngineStatus changed.
  virtual void RedrawEngineIcons() = 0;
  // Asks a pane to reload what `what` names, with `param` as the pane takes it
  // (manager/pane_refresh.h).
  virtual void RefreshPane(Pane pane, int what, int64_t param) = 0;
  // Brings the main window to the front with the keyboard focus in `pane`; with `update` the
  // lists' focus flags follow the list the pane shows and the menus are recomputed.
  virtual void ActivatePane(Pane pane, bool update) = 0;
  // What has the keyboard focus, as the main window remembers it, and giving it to the site combo.
  virtual FocusTarget FocusedTarget() const = 0;
  virtual void FocusSiteCombo() = 0;

  // Brings an open device-search window (manager/link/search_windows.h) to the front.
  virtual void ActivateSearchWindow(uint32_t window) = 0;

  // Opens the progress dialog modally in `mode` (manager/link/progress_dialog.h) and returns its
  // result: 1 done, 3 failed, 7 the search ended after the user stopped it.
  virtual int RunProgressDialog(Manager& manager, int mode) = 0;

  // Creates and shows the main window, placed from the layout file (or 1,000 x 700 centred when
  // `layoutRead` says it could not be read). Returns 0, or the failing part (1..8, with the
  // Windows error in *errOut).
  virtual int CreateMainWindow(Manager& manager, int layoutRead, uint32_t* errOut) = 0;

  // Another start of the manager asked for this one: restore the main window when it is
  // minimised and bring it to the front with the focus.
  virtual void ActivateMainWindow() = 0;

  // Closes the main window as its close box does.
  virtual void CloseMainWindow() = 0;
  // Runs a command on a pane as if it had been chosen there: a context command of its menus
  // (manager/command_ids.h) on `item`, or IDM_SELECT_ALL on the list pane's alert list.
  virtual void PaneCommand(Pane pane, uint32_t command, int64_t item) = 0;
  // Empties the message log.
  virtual void ClearMessageLog() = 0;

  // Runs a dialog modally and returns kDialogOk or kDialogCancelled. A dialog this build does not
  // have says so to the user and counts as cancelled.
  virtual int RunDialog(Manager& manager, DialogId dialog, DialogParams& params) = 0;
  // Asks for a file to save into (the user confirms replacing an existing one). Returns 1 with
  // the chosen path in `file`, or 0.
  virtual int RunSaveDialog(const SaveDialogRequest& request, std::u16string& file) = 0;
  // Opens a local file (a help page) with the desktop's viewer for it.
  virtual void OpenDocument(const std::u16string& path) = 0;
  // Shows the program's version information.
  virtual void ShowAbout(std::u16string_view text) = 0;

  // The tree pane: rebuilds its nodes from the core's (manager/panes/tree_pane.h), collapsing the
  // root or expanding the segment tree when asked; selects the node with this item data as a
  // program would (opening its parents; 0 selects nothing); retitles one node.
  virtual void TreeRebuild(bool collapseRoot, bool expandSegments) = 0;
  virtual void TreeSelect(uint32_t itemData) = 0;
  virtual void TreeSetNodeText(uint32_t itemData, std::u16string_view text) = 0;
};

}  // namespace kestrin
