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

// The menu update that recomputes at once (the main window also knows delayed steps).
inline constexpr int kMenuUpdateNow = 6;

// Kinds of message log lines: normal, or an error (shown in red).
inline constexpr char kLogNormal = 'S';
inline constexpr char kLogError = 'E';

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
  // Recomputes which commands are enabled; `step` as the main window's menu update takes it.
  virtual void UpdateMenus(int step) = 0;
  // Starts (true) or stops the search lamp's animation.
  virtual void SearchLamp(bool on) = 0;
  // Redraws the engine's status icons after EngineStatus changed.
  virtual void RedrawEngineIcons() = 0;
  // Asks a pane to reload what `what` names, with `param` as the pane takes it
  // (manager/tree_pane.h, list_pane.h, info_pane.h).
  virtual void RefreshPane(Pane pane, int what, int64_t param) = 0;
  // Brings the main window to the front with the keyboard focus in `pane`; with `update` the
  // lists' focus flags follow the list the pane shows and the menus are recomputed.
  virtual void ActivatePane(Pane pane, bool update) = 0;

  // The guard of the commands that may not run while a device-search window is open: when one is
  // open, warns and brings it to the front, then returns true.
  virtual bool SearchWindowOpenWarn() = 0;

  // Opens the progress dialog modally in `mode` (manager/progress_dialog.h) and returns its
  // result: 1 done, 3 failed, 7 the search ended after the user stopped it.
  virtual int RunProgressDialog(Manager& manager, int mode) = 0;

  // Creates and shows the main window, placed from the layout file (or 1,000 x 700 centred when
  // `layoutRead` says it could not be read). Returns 0, or the failing part (1..8, with the
  // Windows error in *errOut).
  virtual int CreateMainWindow(Manager& manager, int layoutRead, uint32_t* errOut) = 0;

  // Another start of the manager asked for this one: restore the main window when it is
  // minimised and bring it to the front with the focus.
  virtual void ActivateMainWindow() = 0;
};

}  // namespace kestrin
