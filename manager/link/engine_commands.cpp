#include "manager/link/engine_commands.h"

#include <unistd.h>

#include "common/res_string.h"
#include "common/service_control.h"
#include "manager/link/engine_notice.h"
#include "manager/link/engine_status.h"
#include "manager/link/message_log.h"
#include "manager/link/progress_dialog.h"
#include "manager/link/search_windows.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/tables/view_tables.h"

namespace kestrin {
namespace {

bool Refuse(Manager& manager, uint32_t messageId) {
  manager.ui.MessageBox(MessageKind::kWarning, ResStringText(messageId));
  return true;
}

// The first guard of the manual search that fails shows its message.
bool SearchRefused(Manager& manager) {
  const uint32_t status = manager.link.engineStatus;
  if (manager.tables.switches.rows.empty()) return Refuse(manager, kMsgNoSwitchRegistered);
  if ((status & kEngineSearching) != 0) return Refuse(manager, kMsgSearchAlreadyRunning);
  if (SearchWindowRefuses(manager)) return true;
  if ((status & kEnginePresent) == 0) return Refuse(manager, kMsgEngineNotStarted);
  if ((status & kEngineReady) == 0) {
    // The engine may have finished starting without the manager hearing of it, or its sign may
    // be there but closed to this user: say which, with the fix.
    if (EngineSignClosedTold(manager)) return true;
    if ((manager.link.engineStatus & kEngineReady) == 0) {
      return Refuse(manager, kMsgEngineStarting);
    }
  }
  if ((status & kEnginePaused) != 0) return Refuse(manager, kMsgEnginePaused);
  return false;
}

int RunEngineDialog(Manager& manager, int mode, uint32_t waitState, std::u16string_view text) {
  EngineLinkState& link = manager.link;
  link.searchWaitState = waitState;
  link.sharedMessageText = text;
  MessageLogTimed(manager.ui, text);
  link.searchDoneEvent.Create();
  const int result = manager.ui.RunProgressDialog(manager, mode);
  manager.ui.RedrawEngineIcons();
  return result;
}

}  // namespace

int ManualSearchCommand(Manager& manager, bool alreadyRunning) {
  EngineLinkState& link = manager.link;
  if (alreadyRunning) {
    // The search may have ended, or another dialog may have taken it, while the call waited.
    if ((link.engineStatus & kEngineManualSearch) == 0 || link.modalDialogFlag) return 0;
  } else if (SearchRefused(manager)) {
    return 0;
  }
  const int mode = alreadyRunning ? kProgressWatchSearch : kProgressManualSearch;
  manager.ui.SearchLamp(true);
  const uint32_t registered = link.searchCounters.registeredSwitches;
  link.searchCounters = SearchCounters{};
  link.searchCounters.registeredSwitches = registered;
  if (mode == kProgressManualSearch) {
    link.sharedMessageText = kTextSearchStarting;
    manager.ui.AppendMessageLog(u" ", kLogNormal);
    MessageLogTimed(manager.ui, link.sharedMessageText);
  }
  link.searchDoneEvent.Create();
  link.searchWaitState = kWaitSearching;
  const int result = manager.ui.RunProgressDialog(manager, mode);
  if (result == kProgressDone) {
    manager.ui.Post([&manager] { SearchResultCommand(manager); });
  } else {
    manager.ui.SearchLamp(false);
    manager.ui.RefreshPane(Pane::kList, kListRefreshHistory, 0);
  }
  link.sharedMessageText.clear();
  return result;
}

void SearchResultCommand(Manager& manager) {
  std::u16string text = std::u16string(kTextSearchResult) + u"\r\n\r\n" +
                        SearchCountersText(manager.link.searchCounters);
  // A search that lost a phase says which, first, in a warning.
  const uint32_t failed = manager.link.searchFailedPhases;
  if (failed != 0) text = SearchPhasesFailedText(failed) + u"\r\n\r\n" + text;
  // So does one whose stored lists were left alone, not written or full.
  const uint32_t lists = manager.link.searchListStates;
  if (lists != 0) text = ListStatesText(lists) + u"\r\n\r\n" + text;
  manager.ui.MessageBox(failed != 0 || lists != 0 ? MessageKind::kWarning : MessageKind::kConfirm,
                        text);
  ViewTablesRebuild(manager);
  manager.ui.RefreshPane(Pane::kList, kListRefreshAll, kListRefreshRebuilt);
}

uid_t (*ManagerEffectiveUid)() = ::geteuid;

int EngineStartCommand(Manager& manager) {
  if (SearchWindowRefuses(manager)) return 0;
  // Started by the manager itself ($KESTRIN_HOLDVANE set, or no systemd unit), the engine runs as
  // the manager's user, whose rights its probes lack: say so before, and start it only when the
  // administrator wants it so.
  if (ManagerEffectiveUid() != 0 && !EngineStartMethodChoose().systemd &&
      manager.ui.MessageBox(MessageKind::kConfirm, ResStringText(kMsgEngineUnprivileged),
                            MessageButtons::kYesNo) != kAnswerYes) {
    return 0;
  }
  return RunEngineDialog(manager, kProgressStartEngine, kWaitEngineStart, kTextEngineStarting);
}

int EngineStopCommand(Manager& manager) {
  if (SearchWindowRefuses(manager)) return 0;
  if ((manager.link.engineStatus & kEngineSearching) != 0 &&
      manager.ui.MessageBox(MessageKind::kConfirm, ResStringText(kMsgConfirmStopSearch),
                            MessageButtons::kYesNo) != kAnswerYes) {
    return 0;
  }
  return RunEngineDialog(manager, kProgressStopEngine, kWaitEngineStop, kTextEngineStopping);
}

}  // namespace kestrin
