#include "manager/link/engine_notice.h"

#include <cstring>

#include "common/list_states.h"
#include "common/probe_faults.h"
#include "common/record_file.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/text_field.h"
#include "manager/link/engine_commands.h"
#include "manager/link/engine_status.h"
#include "manager/link/message_log.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/tables/view_tables.h"

namespace kestrin {
namespace {

struct PhaseText {
  std::string_view code;
  std::u16string_view text;
};

constexpr PhaseText kPhaseTexts[] = {
    {"51", u"スイッチングハブの基本スキャンを実施しています。"},
    {"52", u"取得デバイスの基本スキャンを実施しています。"},
    {"53", u"取得デバイスのBIOS名スキャンを実施しています。"},
    {"54", u"取得デバイスのWindows情報のスキャンを実施しています。"},
    {"55", u"取得デバイスのSNMPスキャンを実施しています。"},
    {"56", u"取得デバイスの公開ポート情報の収集処理を実施しています。"},
    {"58", u"取得デバイスのリソース情報の収集処理を実施しています。"},
    {"59", u"取得デバイスのホスト名称の解決処理を実施しています。"},
    {"5E", u"取得デバイスの収集情報を管理データに反映しています。"},
};
constexpr std::string_view kLastPhaseCode = "5E";

struct FaultName {
  uint32_t bit;
  uint32_t stringId;
};
constexpr FaultName kPhaseNames[] = {
    {kPhaseHubPoll, kMsgPhaseHubPoll},     {kPhaseIcmp, kMsgPhaseIcmp},
    {kPhaseNetbios, kMsgPhaseNetbios},     {kPhaseHostResources, kMsgPhaseHostResources},
    {kPhaseDataWrite, kMsgPhaseDataWrite}, {kPhaseNewAlertMail, kMsgPhaseNewAlertMail},
};
constexpr FaultName kListStateSentences[] = {
    {kListAlertRefused, kMsgAlertListRefused},
    {kListAlertUnwritten, kMsgAlertListUnwritten},
    {kListAlertFull, kMsgAlertListFull},
    {kListDeviceRefused, kMsgDeviceListRefused},
    {kListDeviceUnwritten, kMsgDeviceListUnwritten},
    {kListDeviceFull, kMsgDeviceListFull},
};
constexpr FaultName kRightNames[] = {
    {kRightIcmpEcho, kMsgRightIcmpEcho},
    {kRightArpFlush, kMsgRightArpFlush},
};
constexpr uint32_t kPhasesKnown = kPhaseHubPoll | kPhaseIcmp | kPhaseNetbios | kPhaseHostResources |
                                  kPhaseDataWrite | kPhaseNewAlertMail;
constexpr uint32_t kRightsKnown = kRightIcmpEcho | kRightArpFlush;

// The texts of the set bits, joined by "、" (or by `between`).
template <size_t N>
std::u16string FaultNames(uint32_t bits, const FaultName (&names)[N],
                          std::u16string_view between = u"、") {
  std::u16string text;
  for (const FaultName& name : names) {
    if ((bits & name.bit) == 0) continue;
    if (!text.empty()) text += between;
    text += ResStringText(name.stringId);
  }
  return text;
}

constexpr std::u16string_view kCounterLabels[kSearchCounterCount] = {
    u"登録スイッチングハブ - (%d)、",           u"認識スイッチングハブ - (%d)、",
    u"ＡＲＰ上のデバイス数 - (%d)、",           u"重複除外のデバイス数 - (%d)、",
    u"認識済みのデバイス数 - (%d)、",           u"新規検知のデバイス数 - (%d)、",
    u"ホワイトリスト適用のデバイス数 - (%d)、", u"新規アラートデバイス数 - (%d)、",
    u"総アラートデバイス数 - (%d)、",
};

// Builds the effects of one notice; the table of the header says which.
class NoticeReader {
 public:
  NoticeReader(const MailslotMessage& notice, const EngineLinkState& state,
               std::u16string_view timeText)
      : n_(notice), state_(state), timeText_(timeText), code_(notice.result, 2) {}

  NoticeEffects Read() {
    const bool waiting = state_.searchWaitState != kWaitNone;
    switch (n_.letter) {
      case 'C':
        if (waiting) {
          Wait(kWaitChanged);
          e_.lamp = kLampOff;
        }
        e_.engineEvent = n_.subCode == '1'   ? kEngineEventStopped
                         : n_.subCode == '2' ? kEngineEventStandby
                         : n_.subCode == '3' ? kEngineEventStarted
                                             : kEngineEventNone;
        break;
      case 'E':
      case 'R':
        e_.engineEvent = n_.letter == 'E' ? kEngineEventStopped : kEngineEventStarted;
        e_.lamp = kLampOff;
        if (n_.letter == 'R') RightsMissingLog();
        break;
      case 'I':
        if (n_.subCode == '1') RightsMissingLog();
        if (n_.subCode == '1' && code_ == "02") {
          SearchRuns(/*watch=*/true);
          e_.watchSearchDelayMs = kWatchSearchDelayMs;
        } else if (n_.subCode == '1' && code_ == "01") {
          e_.engineEvent = kEngineEventStandby;
        }
        break;
      case 'S':
        if (n_.subCode == '4') {
          WhiteListNotice();
          return e_;
        }
        SearchNotice();
        break;
      default:
        return e_;
    }
    // A waiting progress dialog learns of every search notice, and of the engine's state changes.
    if (state_.searchDoneEvent.exists && (n_.letter == 'S' || (n_.letter != 'I' && waiting))) {
      e_.setDoneEvent = true;
    }
    return e_;
  }

 private:
  void SearchNotice() {
    const bool manual = n_.third == 'M';
    const bool subOne = n_.subCode == '1';
    if (n_.subCode == '3') {
      e_.statusClear = kEngineSearching;
      e_.updateMenus = true;
      Log(kTextTimerSearchFailed);
      e_.lamp = kLampOff;
    } else if (code_ == "50" && subOne) {
      e_.statusSet = manual ? kEngineManualSearch : kEngineTimerSearch;
      Text(manual ? kTextManualSearchAccepted : kTextTimerSearchStarted);
      if (!manual) {
        e_.updateMenus = true;
        e_.lamp = kLampOn;
      }
      Wait(kWaitSearching);
      Log(e_.sharedText);
    } else if (code_ == "02" || code_ == "03") {
      if (subOne) {
        // The progress dialog opens on a manual search that runs only when none waits already.
        SearchRuns(/*watch=*/!state_.searchDoneEvent.exists);
        if (!manual) e_.updateMenus = true;
      } else {
        StopAccepted();
        e_.lamp = kLampOn;
      }
    } else if (code_ == "50") {
      StopAccepted();
    } else if (const std::u16string_view phase = SearchPhaseText(code_); !phase.empty()) {
      Text(phase);
      Wait(code_ == kLastPhaseCode ? kWaitLastPhase : kWaitSearching);
      Log(phase);
    } else if (code_ == "60" && subOne) {
      // The search thread's "work done": the end notice with the counters follows once the
      // thread has ended. A wait that ended here would let the result box show the counters
      // before they came, so the dialog waits on, as in the last phase.
      Wait(kWaitLastPhase);
    } else if (code_ == "60") {
      SearchEnded();
    } else if (code_ == "01") {
      e_.statusClear = kEngineManualSearch;
      Text(ResStringText(kMsgSearchServicePaused));
      Failed();
    } else if (code_ == "91" || code_ == "92") {
      e_.statusClear = code_ == "91" ? kEngineManualSearch : kEngineSearching;
      Text(FormatWindows(ResStringText(code_ == "91" ? kMsgSearchStartError : kMsgSearchRunError),
                         ErrorField()));
      Failed();
    }
  }

  // The engine's answer to "apply the white list": the devices it named left the alert list and
  // carry their registration and administrator now; a list it could not read applied nothing.
  void WhiteListNotice() {
    if (n_.third != '2') return;
    if (code_ == "00") {
      e_.whiteListApplied = true;
    } else if (code_ == "93") {
      e_.errorLog.push_back(TimedLogText(
          FormatWindows(ResStringText(kMsgWhiteListUnreadable), ErrorField()), timeText_));
    } else if (code_ == "94") {
      e_.errorLog.push_back(TimedLogText(ResStringText(kMsgWhiteListAlertListRefused), timeText_));
    } else if (code_ == "95") {
      e_.errorLog.push_back(TimedLogText(ResStringText(kMsgWhiteListNotStored), timeText_));
    }
  }

  // The ready notice and the answer to the state question name the rights the engine lacks.
  void RightsMissingLog() {
    if (const uint32_t missing = n_.body.ready.rightsMissing & kRightsKnown; missing != 0) {
      e_.errorLog.push_back(TimedLogText(EngineRightsMissingText(missing), timeText_));
    }
  }

  // A search runs (or is accepted): its bit, its text, the lamp, and for a manual one the
  // progress dialog that watches it.
  void SearchRuns(bool watch) {
    const bool manual = n_.third == 'M';
    e_.statusSet = manual ? kEngineManualSearch : kEngineTimerSearch;
    Text(manual ? kTextManualSearchRunning : kTextTimerSearchRunning);
    Wait(kWaitSearching);
    Log(e_.sharedText);
    e_.lamp = kLampOn;
    e_.watchSearch = manual && watch;
  }

  void StopAccepted() {
    Text(kTextStopAccepted);
    Wait(kWaitChanged);
    Log(e_.sharedText);
  }

  void SearchEnded() {
    const bool timer = n_.third == 'T';
    e_.statusClear = kEngineSearching;
    if (n_.subCode == '5') {
      e_.copyCounters = true;
      e_.counters = SearchCountersFrom(n_);
      // A search that lost a phase did not complete as asked: it says which phase, never that
      // the search completed.
      e_.failedPhases = n_.body.searchEnd.failedPhases & kPhasesKnown;
      if (e_.failedPhases == 0) {
        Log(kTextSearchCompleted);
      } else {
        e_.errorLog.push_back(TimedLogText(SearchPhasesFailedText(e_.failedPhases), timeText_));
      }
      // Lists the engine left alone, could not write or found full: the alert devices shown may
      // be old, or a new device may have been stored in place of an old one.
      e_.listStates = n_.body.searchEnd.listStates & kListStatesKnown;
      if (e_.listStates != 0) {
        e_.errorLog.push_back(TimedLogText(ListStatesText(e_.listStates), timeText_));
      }
      e_.log.push_back(SearchCountersText(e_.counters));
      e_.log.push_back(u" ");
      if (timer) {
        e_.rebuildTables = true;
        e_.listRefresh = kListRefreshAll;
        e_.listRefreshParam = kListRefreshRebuilt;
      }
    } else if (n_.subCode == '2' && timer) {
      e_.listRefresh = kListRefreshHistory;
    }
    if (n_.subCode == '5' || n_.subCode == '2') e_.updateMenus = true;
    Wait(kWaitComplete);
    e_.lamp = kLampOff;
  }

  void Failed() {
    Wait(kWaitFailed);
    e_.lamp = kLampOff;
  }

  // The error or exit code field, at most its four characters.
  std::string_view ErrorField() const {
    return std::string_view(n_.errorCode, strnlen(n_.errorCode, 4));
  }

  void Text(std::u16string_view text) {
    e_.setSharedText = true;
    e_.sharedText = text;
  }
  void Wait(uint32_t state) {
    e_.setWaitState = true;
    e_.waitState = state;
  }
  void Log(std::u16string_view text) { e_.log.push_back(TimedLogText(text, timeText_)); }

  const MailslotMessage& n_;
  const EngineLinkState& state_;
  std::u16string_view timeText_;
  std::string_view code_;
  NoticeEffects e_;
};

// A timer search may have changed the settings record (its next time); the engine wrote it.
void ControlRecordReload(Manager& manager) {
  ControlRecord fresh;
  uint32_t error = 0;
  if (RecordFileRead(SettingsFilePath(PathArg(manager.folders.settings.install), kControlFileName),
                     sizeof fresh, 1, &fresh, sizeof fresh, &error) == 0) {
    ControlRecordClampCounts(fresh);
    manager.record = fresh;
  }
}

}  // namespace

NoticeEffects EngineNoticeHandler(const MailslotMessage& notice, const EngineLinkState& state,
                                  std::u16string_view timeText) {
  return NoticeReader(notice, state, timeText).Read();
}

void NoticeEffectsApply(Manager& manager, const NoticeEffects& effects) {
  EngineLinkState& link = manager.link;
  ManagerUi& ui = manager.ui;
  link.engineStatus = (link.engineStatus | effects.statusSet) & ~effects.statusClear;
  if (effects.setWaitState) link.searchWaitState = effects.waitState;
  if (effects.setSharedText) link.sharedMessageText = effects.sharedText;
  if (effects.copyCounters) {
    link.searchCounters = effects.counters;
    link.searchFailedPhases = effects.failedPhases;
    link.searchListStates = effects.listStates;
  }
  for (const std::u16string& line : effects.errorLog) ui.AppendMessageLog(line, kLogError);
  for (const std::u16string& line : effects.log) ui.AppendMessageLog(line, kLogNormal);
  if (effects.rebuildTables) {
    ControlRecordReload(manager);
    ViewTablesRebuild(manager);
  }
  if (effects.listRefresh != 0) {
    ui.RefreshPane(Pane::kList, effects.listRefresh, effects.listRefreshParam);
  }
  if (effects.whiteListApplied) {
    LoadAlertTable(manager);
    ui.RefreshPane(Pane::kList, kListRefreshAlerts, 0);
    ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, kInfoRebuild);
  }
  if (effects.updateMenus) ui.UpdateMenus(kMenuUpdateNow);
  if (effects.setDoneEvent) link.searchDoneEvent.Set();
  if (effects.engineEvent != kEngineEventNone) EngineStatusHandler(manager, effects.engineEvent);
  if (effects.lamp != kLampUnchanged) ui.SearchLamp(effects.lamp == kLampOn);
  if (effects.watchSearch) {
    ui.Post([&manager] { ManualSearchCommand(manager, /*alreadyRunning=*/true); },
            effects.watchSearchDelayMs);
  }
}

void EngineNoticeApply(Manager& manager, const MailslotMessage& notice) {
  NoticeEffectsApply(manager, EngineNoticeHandler(notice, manager.link, NowDisplayText()));
}

SearchCounters SearchCountersFrom(const MailslotMessage& notice) {
  // The end notice's counters at bytes 48, 52, ... of the message, in the engine's order.
  uint32_t sent[10];
  std::memcpy(sent, notice.body.searchEnd.counters, sizeof sent);
  SearchCounters c;
  c.registeredSwitches = sent[0];  // 48
  c.recognisedSwitches = sent[1];  // 52
  c.devicesInTable = sent[2];      // 56
  c.newlyWhiteListed = sent[3];    // 60
  c.knownDevices = sent[4];        // 64
  c.alertDevicesTotal = sent[5];   // 68
  c.devicesCounted = sent[6];      // 72
  c.newDevices = sent[7];          // 76
  c.newAlertDevices = sent[8];     // 80; 84 (devices without an address) is not kept
  return c;
}

std::u16string SearchCountersText(const SearchCounters& c) {
  const uint32_t shown[kSearchCounterCount] = {
      c.registeredSwitches, c.recognisedSwitches, c.devicesInTable,
      c.devicesCounted,     c.knownDevices,       c.newDevices,
      c.newlyWhiteListed,   c.newAlertDevices,    c.alertDevicesTotal};
  std::u16string text;
  for (int i = 0; i < kSearchCounterCount; ++i) {
    if (i > 0) text += u"\r\n";
    text += FormatWindows(kCounterLabels[i], shown[i]);
  }
  return text;
}

std::u16string SearchPhasesFailedText(uint32_t failedPhases) {
  return FormatWindows(ResStringText(kMsgSearchPhasesFailed),
                       FaultNames(failedPhases, kPhaseNames));
}

std::u16string ListStatesText(uint32_t listStates) {
  return FaultNames(listStates, kListStateSentences, u"\r\n");
}

std::u16string EngineRightsMissingText(uint32_t rightsMissing) {
  return FormatWindows(ResStringText(kMsgEngineRightsMissing),
                       FaultNames(rightsMissing, kRightNames));
}

std::u16string_view SearchPhaseText(std::string_view code) {
  for (const PhaseText& phase : kPhaseTexts) {
    if (phase.code == code) return phase.text;
  }
  return {};
}

}  // namespace kestrin
