// The manager's reading of the engine's notices: every row of the notice table, with and without a
// progress dialog waiting, against the pure handler; then what applying the effects does to the
// manager's state and screen.

#include "manager/link/engine_notice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/list_states.h"
#include "common/mailslot_message.h"
#include "common/probe_faults.h"
#include "manager/engine_link_state.h"
#include "manager/manager.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr char16_t kTime[] = u"2024/05/06 07:08:09";

std::u16string Timed(std::u16string_view text) {
  return std::u16string(text) + u" - <" + kTime + u">";
}

MailslotMessage Notice(std::string_view code, std::string_view result = {}, int errorCode = -1) {
  MailslotMessage message{};
  MailslotCodeSet(message, code, result);
  if (errorCode >= 0) MailslotErrorSet(message, errorCode);
  return message;
}

// Rows name only the effects they expect; every other field keeps its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Expect {
  uint32_t set = 0;
  uint32_t clear = 0;
  int wait = -1;  // -1: left as it was
  std::optional<std::u16string> text;
  std::vector<std::u16string> log;
  bool done = false;
  int event = kEngineEventNone;
  int lamp = kLampUnchanged;
  bool menus = false;
  int list = 0;
  int64_t listParam = 0;
  bool rebuild = false;
  bool watch = false;
  int watchDelay = 0;
};

struct Case {
  const char* name;
  MailslotMessage notice;
  bool waiting;  // a progress dialog waits: SearchWaitState 4 and the event exists
  Expect expect;
};

constexpr uint32_t M = kEngineManualSearch;
constexpr uint32_t T = kEngineTimerSearch;
constexpr int On = kLampOn;
constexpr int Off = kLampOff;

const std::u16string kRunningM = u"スイッチングハブ検索（手動）を実行中です。";
const std::u16string kRunningT = u"スイッチングハブ検索（タイマー）を実行中です。";
const std::u16string kAccepted = u"スイッチングハブ検索の開始要求を受け付けました。";
const std::u16string kTimerStarted =
    u"タイマースキャンによるスイッチングハブ検索が開始されました。";
const std::u16string kStopAccepted = u"スイッチングハブ検索の中断要求が受け付けられました。";
const std::u16string kTimerFailed = u"タイマースキャンは障害により中止しました。";
const std::u16string kZeroCounters =
    u"登録スイッチングハブ - (0)、\r\n認識スイッチングハブ - (0)、\r\nＡＲＰ上のデバイス数 - "
    u"(0)、\r\n"
    u"重複除外のデバイス数 - (0)、\r\n認識済みのデバイス数 - (0)、\r\n新規検知のデバイス数 - "
    u"(0)、\r\n"
    u"ホワイトリスト適用のデバイス数 - (0)、\r\n新規アラートデバイス数 - (0)、\r\n"
    u"総アラートデバイス数 - (0)、";

std::vector<Case> Cases() {
  const std::u16string phase51 = u"スイッチングハブの基本スキャンを実施しています。";
  const std::u16string phase5E = u"取得デバイスの収集情報を管理データに反映しています。";
  const std::u16string paused = u"スイッチングハブ検索サービスは、一時停止状態です。";
  const std::u16string endLog[] = {Timed(u"スイッチングハブ検索処理を完了しました。"),
                                   kZeroCounters, u" "};
  return {
      // The engine's state changes: under a waiting dialog they also end its wait.
      {"C1 idle", Notice("C1", "01"), false, {.event = kEngineEventStopped}},
      {"C1 waiting",
       Notice("C1", "01"),
       true,
       {.wait = kWaitChanged, .done = true, .event = kEngineEventStopped, .lamp = Off}},
      {"C2 idle", Notice("C2", "01"), false, {.event = kEngineEventStandby}},
      {"C3 waiting",
       Notice("C3", "00"),
       true,
       {.wait = kWaitChanged, .done = true, .event = kEngineEventStarted, .lamp = Off}},
      {"E idle", Notice("E1"), false, {.event = kEngineEventStopped, .lamp = Off}},
      {"E waiting", Notice("E1"), true, {.done = true, .event = kEngineEventStopped, .lamp = Off}},
      {"R idle", Notice("R1", "00"), false, {.event = kEngineEventStarted, .lamp = Off}},
      {"R waiting",
       Notice("R1", "00"),
       true,
       {.done = true, .event = kEngineEventStarted, .lamp = Off}},
      // The state query's answers.
      {"I1 manual runs",
       Notice("I1M0", "02"),
       true,
       {.set = M,
        .wait = kWaitSearching,
        .text = kRunningM,
        .log = {Timed(kRunningM)},
        .lamp = On,
        .watch = true,
        .watchDelay = 1500}},
      {"I1 timer runs",
       Notice("I1T0", "02"),
       false,
       {.set = T,
        .wait = kWaitSearching,
        .text = kRunningT,
        .log = {Timed(kRunningT)},
        .lamp = On}},
      {"I1 paused", Notice("I1M0", "01"), true, {.event = kEngineEventStandby}},
      {"I1 idle engine", Notice("I100", "00"), true, {}},
      {"I2", Notice("I2M0", "02"), true, {}},
      // Search notices: a waiting dialog learns of every one.
      {"S3 timer start failed",
       Notice("S3T0", "91", 5),
       true,
       {.clear = M | T, .log = {Timed(kTimerFailed)}, .done = true, .lamp = Off, .menus = true}},
      {"S1M 50 accepted",
       Notice("S1M0", "50"),
       true,
       {.set = M,
        .wait = kWaitSearching,
        .text = kAccepted,
        .log = {Timed(kAccepted)},
        .done = true}},
      {"S1T 50 timer started",
       Notice("S1T0", "50"),
       false,
       {.set = T,
        .wait = kWaitSearching,
        .text = kTimerStarted,
        .log = {Timed(kTimerStarted)},
        .lamp = On,
        .menus = true}},
      {"S2 50 stop accepted",
       Notice("S2M0", "50"),
       true,
       {.wait = kWaitChanged, .text = kStopAccepted, .log = {Timed(kStopAccepted)}, .done = true}},
      {"S1M 02 idle: the dialog opens",
       Notice("S1M0", "02"),
       false,
       {.set = M,
        .wait = kWaitSearching,
        .text = kRunningM,
        .log = {Timed(kRunningM)},
        .lamp = On,
        .watch = true}},
      {"S1M 02 waiting: no second dialog",
       Notice("S1M0", "02"),
       true,
       {.set = M,
        .wait = kWaitSearching,
        .text = kRunningM,
        .log = {Timed(kRunningM)},
        .done = true,
        .lamp = On}},
      {"S1T 03",
       Notice("S1T0", "03"),
       false,
       {.set = T,
        .wait = kWaitSearching,
        .text = kRunningT,
        .log = {Timed(kRunningT)},
        .lamp = On,
        .menus = true}},
      {"S2 03 stop accepted",
       Notice("S2M0", "03"),
       true,
       {.wait = kWaitChanged,
        .text = kStopAccepted,
        .log = {Timed(kStopAccepted)},
        .done = true,
        .lamp = On}},
      {"S1M 51",
       Notice("S1M0", "51"),
       true,
       {.wait = kWaitSearching, .text = phase51, .log = {Timed(phase51)}, .done = true}},
      {"S1M 5E last phase",
       Notice("S1M0", "5E"),
       true,
       {.wait = kWaitLastPhase, .text = phase5E, .log = {Timed(phase5E)}, .done = true}},
      {"S1M 57 changes nothing", Notice("S1M0", "57"), true, {.done = true}},
      {"S5M 60",
       Notice("S5M0", "60"),
       true,
       {.clear = M | T,
        .wait = kWaitComplete,
        .log = {endLog[0], endLog[1], endLog[2]},
        .done = true,
        .lamp = Off,
        .menus = true}},
      {"S5T 60 rebuilds",
       Notice("S5T0", "60"),
       false,
       {.clear = M | T,
        .wait = kWaitComplete,
        .log = {endLog[0], endLog[1], endLog[2]},
        .lamp = Off,
        .menus = true,
        .list = kListRefreshAll,
        .listParam = kListRefreshRebuilt,
        .rebuild = true}},
      {"S2T 60 cancelled timer search",
       Notice("S2T0", "60"),
       false,
       {.clear = M | T,
        .wait = kWaitComplete,
        .lamp = Off,
        .menus = true,
        .list = kListRefreshHistory}},
      {"S2M 60",
       Notice("S2M0", "60"),
       true,
       {.clear = M | T, .wait = kWaitComplete, .done = true, .lamp = Off, .menus = true}},
      {"S1M 60 work done: the end notice follows",
       Notice("S1M0", "60"),
       true,
       {.wait = kWaitLastPhase, .done = true}},
      {"S 01 paused",
       Notice("S1M0", "01"),
       true,
       {.clear = M, .wait = kWaitFailed, .text = paused, .done = true, .lamp = Off}},
      {"S 91 start error",
       Notice("S1M0", "91", 5),
       true,
       {.clear = M,
        .wait = kWaitFailed,
        .text = u"スイッチングハブ検索の開始時にエラーが発生しました。[0005] ",
        .done = true,
        .lamp = Off}},
      {"S5T 92 search error",
       Notice("S5T0", "92", 1234),
       false,
       {.clear = M | T,
        .wait = kWaitFailed,
        .text = u"スイッチングハブ検索の検索中にエラーが発生しました。[1234] ",
        .lamp = Off}},
      {"S other code", Notice("S1M0", "77"), true, {.done = true}},
      {"other letter", Notice("X1"), true, {}},
  };
}

TEST(EngineNoticeTest, EveryNoticeHasItsEffects) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    EngineLinkState state;
    if (c.waiting) {
      state.searchWaitState = kWaitSearching;
      state.searchDoneEvent.Create();
    }
    const NoticeEffects e = EngineNoticeHandler(c.notice, state, kTime);
    const Expect& x = c.expect;
    EXPECT_EQ(e.statusSet, x.set);
    EXPECT_EQ(e.statusClear, x.clear);
    EXPECT_EQ(e.setWaitState ? static_cast<int>(e.waitState) : -1, x.wait);
    EXPECT_EQ(e.setSharedText ? std::optional<std::u16string>(e.sharedText) : std::nullopt, x.text);
    EXPECT_EQ(e.log, x.log);
    EXPECT_EQ(e.setDoneEvent, x.done);
    EXPECT_EQ(e.engineEvent, x.event);
    EXPECT_EQ(e.lamp, x.lamp);
    EXPECT_EQ(e.updateMenus, x.menus);
    EXPECT_EQ(e.listRefresh, x.list);
    EXPECT_EQ(e.listRefreshParam, x.listParam);
    EXPECT_EQ(e.rebuildTables, x.rebuild);
    EXPECT_EQ(e.watchSearch, x.watch);
    if (x.watch) {
      EXPECT_EQ(e.watchSearchDelayMs, x.watchDelay);
    }
  }
}

TEST(EngineNoticeTest, EndNoticeCountersLandInTheirLines) {
  MailslotMessage notice = Notice("S5M0", "60");
  // Bytes 48, 52, ..., 84 hold 101, 102, ..., 110.
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t value = 101 + i;
    std::memcpy(reinterpret_cast<uint8_t*>(&notice) + 48 + 4 * i, &value, 4);
  }
  const NoticeEffects e = EngineNoticeHandler(notice, EngineLinkState{}, kTime);
  ASSERT_TRUE(e.copyCounters);
  EXPECT_EQ(e.log.at(1),
            u"登録スイッチングハブ - (101)、\r\n"            // byte 48
            u"認識スイッチングハブ - (102)、\r\n"            // 52
            u"ＡＲＰ上のデバイス数 - (103)、\r\n"            // 56
            u"重複除外のデバイス数 - (107)、\r\n"            // 72
            u"認識済みのデバイス数 - (105)、\r\n"            // 64
            u"新規検知のデバイス数 - (108)、\r\n"            // 76
            u"ホワイトリスト適用のデバイス数 - (104)、\r\n"  // 60
            u"新規アラートデバイス数 - (109)、\r\n"          // 80
            u"総アラートデバイス数 - (106)、");              // 68; 84 is not shown
}

// An engine that lacks the rights of its probes says so in its ready notice, and a search that
// lost a phase names it in its end notice: both reach the message log as errors, and such a
// search is never logged as completed.
TEST(EngineNoticeTest, MissingRightsAndFailedPhasesReachTheLog) {
  MailslotMessage ready = Notice("R1", "00");
  ready.body.ready.rightsMissing = kRightIcmpEcho | kRightArpFlush | 0x80;  // 0x80: unknown
  NoticeEffects e = EngineNoticeHandler(ready, EngineLinkState{}, kTime);
  EXPECT_EQ(e.engineEvent, kEngineEventStarted);
  ASSERT_EQ(e.errorLog.size(), 1u);
  EXPECT_EQ(e.errorLog[0],
            u"検索エンジンには、次の検索処理に必要な権限がありません（管理者（root）で起動して下さ"
            u"い）：PING（ICMP）の送信、ARPキャッシュの消去 - <2024/05/06 07:08:09>");
  EXPECT_TRUE(EngineNoticeHandler(Notice("R1", "00"), EngineLinkState{}, kTime).errorLog.empty());
  // A manager that starts after the engine learns it from the answer to its state question.
  MailslotMessage state = Notice("I100", "00");
  state.body.ready.rightsMissing = kRightArpFlush;
  e = EngineNoticeHandler(state, EngineLinkState{}, kTime);
  ASSERT_EQ(e.errorLog.size(), 1u);
  EXPECT_NE(e.errorLog[0].find(u"：ARPキャッシュの消去 - <"), std::u16string::npos);

  for (const char* code : {"S5M0", "S5T0"}) {
    SCOPED_TRACE(code);
    MailslotMessage end = Notice(code, "60");
    end.body.searchEnd.failedPhases = kPhaseIcmp | kPhaseHostResources;
    e = EngineNoticeHandler(end, EngineLinkState{}, kTime);
    EXPECT_TRUE(e.copyCounters);
    EXPECT_EQ(e.failedPhases, kPhaseIcmp | kPhaseHostResources);
    ASSERT_EQ(e.errorLog.size(), 1u);
    EXPECT_EQ(e.errorLog[0].rfind(u"スイッチングハブ検索処理は終了しましたが、次の処理が実行できま"
                                  u"せんでした：PING（ICMP）による検索、ホストリソース情報の収集",
                                  0),
              0u);
    for (const std::u16string& line : e.log) {
      EXPECT_EQ(line.find(u"スイッチングハブ検索処理を完了しました。"), std::u16string::npos);
    }
    EXPECT_EQ(e.waitState, kWaitComplete);
  }
}

// A search whose data could not all be stored, or whose new-alert mail the server did not take,
// did not end as a normal one: the message log says so as an error and says where to look.
TEST(EngineNoticeTest, AFileNotWrittenOrANewAlertMailNotSentReachesTheLog) {
  struct Case {
    uint32_t phases;
    std::u16string_view names;
  };
  const Case cases[] = {
      {kPhaseDataWrite,
       u"検知データの保存（書き込めなかったファイルとその理由は検索エンジンのログにあります）"},
      {kPhaseNewAlertMail,
       u"新規アラートデバイスの通知メールの送信（メールサーバーの応答は検索エンジンのログにありま"
       u"す。通知できなかったデバイスは次の検索の通知メールに含めます）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phases);
    MailslotMessage end = Notice("S5T0", "60");
    end.body.searchEnd.failedPhases = c.phases;
    const NoticeEffects e = EngineNoticeHandler(end, EngineLinkState{}, kTime);
    EXPECT_EQ(e.failedPhases, c.phases);
    ASSERT_EQ(e.errorLog.size(), 1u);
    EXPECT_EQ(e.errorLog[0],
              u"スイッチングハブ検索処理は終了しましたが、次の処理が実行できません"
              u"でした：" +
                  std::u16string(c.names) + u" - <2024/05/06 07:08:09>");
    for (const std::u16string& line : e.log) {
      EXPECT_EQ(line.find(u"スイッチングハブ検索処理を完了しました。"), std::u16string::npos);
    }
  }
}

// The engine's answer to "apply the white list": a list it could not read (one in a folder its
// service does not see) reaches the message log as an error, a list applied has the lists read
// again; neither answer touches the search's state or a waiting progress dialog.
TEST(EngineNoticeTest, AWhiteListTheEngineCannotReadReachesTheLog) {
  EngineLinkState waiting;
  waiting.searchWaitState = kWaitSearching;
  waiting.searchDoneEvent.exists = true;
  for (const EngineLinkState& state : {EngineLinkState{}, waiting}) {
    NoticeEffects e = EngineNoticeHandler(Notice("S420", "93", 5), state, kTime);
    ASSERT_EQ(e.errorLog.size(), 1u);
    EXPECT_EQ(
        e.errorLog[0].rfind(u"検索エンジンはホワイトリストのファイルを読めなかったため、ホワイ"
                            u"トリストを適用していません（エラー 0005）。",
                            0),
        0u);
    EXPECT_TRUE(e.log.empty());
    EXPECT_FALSE(e.setWaitState);
    EXPECT_FALSE(e.setDoneEvent);
    EXPECT_FALSE(e.setSharedText);
    EXPECT_FALSE(e.whiteListApplied);

    // Applied: the lists are read again, now that the engine has changed the files.
    e = EngineNoticeHandler(Notice("S420", "00"), state, kTime);
    EXPECT_TRUE(e.errorLog.empty());
    EXPECT_TRUE(e.log.empty());
    EXPECT_FALSE(e.setWaitState);
    EXPECT_FALSE(e.setDoneEvent);
    EXPECT_TRUE(e.whiteListApplied);
  }
}

// An end notice that names stored lists left alone, not written or full puts one sentence each in
// the message log as an error and keeps the bits for the search-result box and the alert list;
// bits it does not know say nothing. An application of the white list that the engine refused
// for its lists says why.
TEST(EngineNoticeTest, ListsNotStoredOrFullReachTheLog) {
  MailslotMessage end = Notice("S5M0", "60");
  end.body.searchEnd.listStates = kListAlertUnwritten | kListAlertFull | 0x100;  // 0x100: unknown
  NoticeEffects e = EngineNoticeHandler(end, EngineLinkState{}, kTime);
  EXPECT_EQ(e.listStates, kListAlertUnwritten | kListAlertFull);
  ASSERT_EQ(e.errorLog.size(), 1u);
  EXPECT_EQ(
      e.errorLog[0],
      u"検索エンジンは警告デバイス一覧のファイル alert_dev.List に書き込めませんでした。表示"
      u"している警告デバイスは最新ではありません（エラーは検索エンジンのログにあります）。\r\n"
      u"警告デバイス一覧は上限に達しています。応答した新しいデバイスは、一度だけ検知されてそ"
      u"の後応答のない最も古いデバイスに代わって保存されます。 - <2024/05/06 07:08:09>");

  end.body.searchEnd.listStates = kListDeviceRefused | kListDeviceUnwritten;
  e = EngineNoticeHandler(end, EngineLinkState{}, kTime);
  ASSERT_EQ(e.errorLog.size(), 1u);
  EXPECT_EQ(e.errorLog[0].rfind(u"検知デバイス一覧のファイル device_list.all は全体を読めないた"
                                u"め、検索エンジンはそのままにしています。その後検知したデバイス"
                                u"は保存されていません（理由は検索エンジンのログにあります）。\r\n"
                                u"検索エンジンは検知デバイス一覧のファイル device_list.all に書き"
                                u"込めませんでした（エラーは検索エンジンのログにあります）。",
                                0),
            0u);

  end.body.searchEnd.listStates = 0x100;
  e = EngineNoticeHandler(end, EngineLinkState{}, kTime);
  EXPECT_EQ(e.listStates, 0u);
  EXPECT_TRUE(e.errorLog.empty());

  struct Case {
    const char* code;
    std::u16string_view text;
  };
  const Case refusals[] = {
      {"94",
       u"警告デバイス一覧のファイル alert_dev.List は全体を読めないため、検索エンジンはホワイ"
       u"トリストを適用していません（理由は検索エンジンのログにあります）。"},
      {"95",
       u"検索エンジンは警告デバイス一覧または検知デバイス一覧のファイルに書き込めなかったため"
       u"、ホワイトリストを適用していません（エラーは検索エンジンのログにあります）。"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.code);
    e = EngineNoticeHandler(Notice("S420", c.code), EngineLinkState{}, kTime);
    ASSERT_EQ(e.errorLog.size(), 1u);
    EXPECT_EQ(e.errorLog[0].rfind(c.text, 0), 0u);
    EXPECT_FALSE(e.whiteListApplied);
  }
}

TEST(EngineNoticeTest, AnErrorCodeFieldWithoutTerminatorStaysInsideItsFourCharacters) {
  MailslotMessage notice = Notice("S1M0", "91");
  std::memcpy(notice.errorCode, "98765", 5);  // no terminator in the field
  notice.reserved2 = 'X';
  const NoticeEffects e = EngineNoticeHandler(notice, EngineLinkState{}, kTime);
  EXPECT_EQ(e.sharedText, u"スイッチングハブ検索の開始時にエラーが発生しました。[9876] ");
}

}  // namespace
}  // namespace kestrin
