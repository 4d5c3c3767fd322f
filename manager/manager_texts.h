#pragma once
// The manager's texts that the engine link, the progress dialog and the engine commands show.
// Numbered messages come from the manager's string table (resources/strings/manager.tsv); the
// fixed texts without a number are defined here once.

#include <cstdint>

namespace kestrin {

// String table ids.
enum ManagerStringId : uint32_t {
  kMsgEngineNotStarted = 2003,   // the engine is not running
  kMsgEngineStarting = 2004,     // the engine is still starting
  kMsgEnginePaused = 2005,       // the engine is in standby
  kMsgConfirmStopSearch = 2006,  // stop the running search?
  kMsgSearchServicePaused = 2026,
  kMsgSearchWindowOpen = 2058,    // a device-search window is open
  kMsgNoDevicesShown = 2059,      // the last search saw no device
  kMsgGroupLimit = 2060,          // ten groups are registered
  kMsgSwitchLimit = 2061,         // a hundred hubs are registered
  kMsgMoveSwitchLimit = 2062,     // a hundred hubs are registered: no hub can move
  kMsgMoveNoOtherGroup = 2063,    // fewer than two groups: no hub can move
  kMsgNoGroup = 2064,             // no group is registered
  kMsgGroupNameEmpty = 2065,      // no group name typed
  kMsgGroupNameTooLong = 2066,    // a group name over %d bytes
  kMsgGroupNameTaken = 2067,      // another group has that name
  kMsgConfirmGroupDelete = 2074,  // delete the group?
  kMsgNoSwitchRegistered = 2075,
  kMsgSearchAlreadyRunning = 2076,
  kMsgNoSwitchSelected = 2083,        // choose a hub first
  kMsgInitFailed = 2111,              // start-up step failed (%d, %d - %d)
  kMsgRequestObjectFailed = 2113,     // (%d - %d)
  kMsgRequestTimerFailed = 2114,      // (%d)
  kMsgRequestSendFailed = 2115,       // (%d - %d)
  kMsgSearchStartError = 2116,        // [%s]
  kMsgSearchRunError = 2117,          // [%s]
  kMsgEngineStartError = 2118,        // (%d - %d)
  kMsgRowUnreadable = 2119,           // a list row for a command cannot be read: (%d - %d)
  kMsgSettingsWriteFailed = 2150,     // KestrinBase.ctl not written: (%d - %d)
  kMsgExportFailed = 2151,            // a CSV export failed: (%d - %d) and the file
  kMsgNotAvailable = 2152,            // a dialog this build does not have
  kMsgWhiteListLinesUnused = 2153,    // %d lines of the white list no device can match
  kMsgHelpPageMissing = 2154,         // help page %s is not in the folder %s
  kMsgWriteRefused = 2156,            // %s may not be written: owner %s, group %s, mode %s; fix
  kMsgWriteFixJoinGroup = 2157,       // this user is not in the group kestrin
  kMsgWriteFixFile = 2158,            // chgrp and chmod 660 the file %s
  kMsgWriteFixFolder = 2159,          // chgrp and chmod 2770 the folder %s
  kMsgEngineSignalUnreadable = 2160,  // the engine's sign of readiness %s cannot be opened (%d)
  kMsgConfirmMakeRegular = 2511,      // make the selected alert devices regular?
  kMsgConfirmSwitchDelete = 2512,     // delete the hub?
  kMsgEngineStoppedEvent = 2513,
  kMsgEngineStandby = 2516,
  kMsgEngineStartedEvent = 2519,

  // The white list's lines that no device can match, named after the count (2153).
  kMsgWhiteListLineNamed = 2460,  // "%d 行目: %s"
  kMsgWhiteListLinesMore = 2461,  // and %d more, not named

  // Probes that cannot do their work (common/probe_faults.h).
  kMsgSearchPhasesFailed = 2462,   // the search ended, but these phases could not run: %s
  kMsgEngineUnprivileged = 2463,   // the engine starts without root: start it anyway?
  kMsgEngineRightsMissing = 2464,  // the engine lacks the rights of these probes: %s
  kMsgWhiteListUnreadable = 2465,  // the engine could not read the white list (error %s)
  kMsgPhaseHubPoll = 2470,         // the names of the phases
  kMsgPhaseIcmp = 2471,
  kMsgPhaseNetbios = 2472,
  kMsgPhaseHostResources = 2473,
  kMsgPhaseDataWrite = 2474,
  kMsgPhaseNewAlertMail = 2477,
  kMsgRightIcmpEcho = 2475,  // the names of the rights
  kMsgRightArpFlush = 2476,

  // The engine's stored lists after a search (common/list_states.h), one sentence each.
  kMsgAlertListRefused = 2480,
  kMsgAlertListUnwritten = 2481,
  kMsgAlertListFull = 2482,
  kMsgDeviceListRefused = 2483,
  kMsgDeviceListUnwritten = 2484,
  kMsgDeviceListFull = 2485,
  // The white list was not applied: the alert list cannot be read whole ("94"), or a list could
  // not be written ("95").
  kMsgWhiteListAlertListRefused = 2486,
  kMsgWhiteListNotStored = 2487,
};

// Message box titles.
inline constexpr char16_t kTitleWarning[] = u"Warning-Message";
inline constexpr char16_t kTitleError[] = u"Error-Message";
inline constexpr char16_t kTitleConfirm[] = u"Confirm-Message";
inline constexpr char16_t kTitleAbout[] = u"バージョン情報";

// Texts of the engine's notices.
inline constexpr char16_t kTextManualSearchRunning[] =
    u"スイッチングハブ検索（手動）を実行中です。";
inline constexpr char16_t kTextTimerSearchRunning[] =
    u"スイッチングハブ検索（タイマー）を実行中です。";
inline constexpr char16_t kTextTimerSearchFailed[] = u"タイマースキャンは障害により中止しました。";
inline constexpr char16_t kTextManualSearchAccepted[] =
    u"スイッチングハブ検索の開始要求を受け付けました。";
inline constexpr char16_t kTextTimerSearchStarted[] =
    u"タイマースキャンによるスイッチングハブ検索が開始されました。";
inline constexpr char16_t kTextStopAccepted[] =
    u"スイッチングハブ検索の中断要求が受け付けられました。";
inline constexpr char16_t kTextSearchCompleted[] = u"スイッチングハブ検索処理を完了しました。";

// Texts of the progress dialog and the engine commands.
inline constexpr char16_t kTextSearchStopping[] = u"ネットワーク検索処理を停止中です。";
inline constexpr char16_t kTextSearchForceStop[] = u"ネットワーク検索処理を強制停止します。";
inline constexpr char16_t kTextSearchStoppedDone[] = u"ネットワーク検索処理は中断で完了しました。";
inline constexpr char16_t kTextSearchStarting[] = u"スイッチングハブ検索処理を開始します。";
inline constexpr char16_t kTextEngineStarting[] = u"検索エンジンの起動処理を開始します。";
inline constexpr char16_t kTextEngineStopping[] = u"検索エンジンの終了処理を開始します。";
inline constexpr char16_t kTextSearchResult[] = u"検索結果です。";
inline constexpr char16_t kTextPleaseWait[] = u"暫くお待ち下さい。";
inline constexpr char16_t kTextStopButton[] = u"中止する(&C)";
inline constexpr char16_t kTextProgressDialogTitle[] = u"処理状況の表示ダイアログ";

}  // namespace kestrin
