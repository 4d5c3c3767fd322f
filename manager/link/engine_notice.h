#pragma once
// The manager's reading of the engine's notices and replies (EngineNoticeHandler).
//
// The handler is a pure function: from one message and the link's state it computes what is to
// change (NoticeEffects), and NoticeEffectsApply carries that out on the GUI thread. The message
// is outside input: only its letter, sub-code, third character, result code, error-code field and
// the counters of an end notice are read, each within its field; anything not listed below changes
// nothing.
//
//   C (any)          the engine stopped (C1), paused (C2) or continued (C3) under a waiting dialog
//   E, R             the engine ended, or is ready (R is handed over 2 s after it arrived); an R
//                    whose body names rights the engine lacks puts them in the message log
//   I1 "02" / "01"   a search runs (M manual, T timer) / the engine is paused; any I1 answer
//                    whose body names rights the engine lacks puts them in the message log
//   S3               a timer search could not start
//   S "50"           search accepted (sub 1) or stop accepted (other sub)
//   S "02" / "03"    a search already runs (sub 1) or the stop was accepted (other sub)
//   S "51".."5E"     progress of a search phase ("57" changes nothing)
//   S "60"           end of a search (S5 with the counters, the phases that failed, a file not
//                    written or the new-alert mail not sent among them, and the stored lists
//                    left alone, not written or full; S2 after a stop); S1 "60", the search's
//                    work done, only keeps a waiting dialog in the last phase
//   S "01" "91" "92" paused; the search could not start; the search failed
//   S420 "00" / "93" the white list was applied: the alert list and the selected hub's devices
//        "94" "95"   are read again / the engine could not read the list, could not read the
//                    alert list whole or could not write a list (the message log says so)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/mailslot_message.h"
#include "manager/engine_link_state.h"
#include "manager/pane_refresh.h"

namespace kestrin {

struct Manager;

// Events for the engine status handler (manager/link/engine_status.h).
inline constexpr int kEngineEventNone = 0;
inline constexpr int kEngineEventStopped = 2;
inline constexpr int kEngineEventStarted = 3;
inline constexpr int kEngineEventStandby = 4;

inline constexpr int kLampUnchanged = -1;
inline constexpr int kLampOff = 0;
inline constexpr int kLampOn = 1;

// How long the engine link waits before it hands over an "R" notice, and before a manual search
// that already runs gets its progress dialog.
inline constexpr int kReadyNoticeDelayMs = 2000;
inline constexpr int kWatchSearchDelayMs = 1500;

struct NoticeEffects {
  uint32_t statusSet = 0;    // EngineStatus bits to set, then
  uint32_t statusClear = 0;  // bits to clear
  bool setWaitState = false;
  uint32_t waitState = kWaitNone;
  bool setSharedText = false;
  std::u16string sharedText;
  bool copyCounters = false;
  SearchCounters counters;
  uint32_t failedPhases = 0;        // with the counters: kPhase* bits
  uint32_t listStates = 0;          // with the counters: kList* bits (common/list_states.h)
  std::vector<std::u16string> log;  // normal lines for the message log, in order
  bool rebuildTables = false;       // and re-read the settings record: a timer search ended
  int listRefresh = 0;              // 0: none
  int64_t listRefreshParam = 0;
  bool updateMenus = false;
  bool setDoneEvent = false;
  int engineEvent = kEngineEventNone;
  int lamp = kLampUnchanged;
  bool watchSearch = false;  // open the progress dialog on the manual search that runs
  int watchSearchDelayMs = 0;
  bool whiteListApplied = false;  // read the alert table and the selected hub's devices again

  // Lines for the message log as errors, put there before the normal lines.
  std::vector<std::u16string> errorLog;
};

// The effects of one notice. `state` is read, never changed; `timeText` is the time the log lines
// carry.
NoticeEffects EngineNoticeHandler(const MailslotMessage& notice, const EngineLinkState& state,
                                  std::u16string_view timeText);

// Carries the effects out: the link's state, the message log (errors first), the tables and the
// settings record, the panes, menus, lamp and engine status, in this order. GUI thread.
void NoticeEffectsApply(Manager& manager, const NoticeEffects& effects);

// EngineNoticeHandler and NoticeEffectsApply with the current time. GUI thread.
void EngineNoticeApply(Manager& manager, const MailslotMessage& notice);

// The counters of an end notice, in the order they are shown.
SearchCounters SearchCountersFrom(const MailslotMessage& notice);

// The nine counter lines, "登録スイッチングハブ - (%d)、" to "総アラートデバイス数 - (%d)、",
// joined by CR LF.
std::u16string SearchCountersText(const SearchCounters& counters);

// "スイッチングハブ検索処理は終了しましたが、次の処理が実行できませんでした：" with the names of
// the failed phases (kPhase* bits, common/probe_faults.h), joined by "、".
std::u16string SearchPhasesFailedText(uint32_t failedPhases);

// One sentence, of those joined by CR LF, for each stored list that the engine left alone, could
// not write or found at its bound (kList* bits, common/list_states.h); "" for none.
std::u16string ListStatesText(uint32_t listStates);

// The message-log text of the rights the engine lacks (kRight* bits).
std::u16string EngineRightsMissingText(uint32_t rightsMissing);

// The text of a progress code ("51".."5E"), or "" for a code without one.
std::u16string_view SearchPhaseText(std::string_view code);

}  // namespace kestrin
