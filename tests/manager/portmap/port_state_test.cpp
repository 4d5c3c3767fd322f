// The port-state change up to the SET: the checks and the question, the request the worker gets,
// and the poll request it sends, with the fake screen.

#include "manager/portmap/port_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "common/registry.h"
#include "common/snmp_set_integer.h"
#include "manager/engine_link_state.h"
#include "manager/portmap/port_labels.h"
#include "manager/portmap/port_map_data.h"
#include "platform/run_folder.h"
#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/fake_snmp_agent.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr uint32_t kReady = kEnginePresent | kEngineReady;

PortStateHub AnsweredHub() {
  PortStateHub hub;
  hub.switchId = 7;
  const uint8_t address[4] = {198, 18, 0, 5};
  std::memcpy(hub.address, address, 4);
  std::strcpy(hub.writeCommunity, "hub-write");
  hub.lastState = 1;
  return hub;
}

PortStateTarget Port(uint32_t newState, uint16_t hasDevices) {
  PortStateTarget port;
  port.entry = 3;
  port.ifIndex = 1004;
  port.hasDevices = hasDevices;
  port.newState = newState;
  port.operBefore = kPortStateUp;
  return port;
}

class PortStateTest : public ::testing::Test {
 protected:
  PortStateTest() : config(kConfigEnvVar, dir.File("kestrin.conf")) {}

  // Runs the change; the wait "dialog" records the request and answers `waitResult`.
  PortChangeEnd Change(uint32_t status, const PortStateHub& hub, const PortStateTarget& port,
                       int waitResult = kPortWaitPolled) {
    waits = 0;
    reloads = 0;
    requests.clear();
    return PortStateChange(
        ui, status, hub, port, dir.Path(),
        [&](const PortStateRequest& request) {
          ++waits;
          seen = request;
          requests.push_back(request);
          return waitResult;
        },
        [&] { ++reloads; });
  }
  std::u16string LastBox() const { return ui.boxes.empty() ? u"" : ui.boxes.back().text; }

  testing::TempDir dir;
  testing::ScopedEnv config;
  testing::FakeManagerUi ui;
  int waits = 0;
  int reloads = 0;
  PortStateRequest seen;
  std::vector<PortStateRequest> requests;
};

TEST_F(PortStateTest, EachFailingCheckShowsItsWarningAndOpensNoWait) {
  PortStateHub unknown = AnsweredHub();
  const struct {
    const char* name;
    uint32_t status;
    uint8_t lastState;
    const char16_t* text;
  } cases[] = {
      {"engine absent", 0, 1, u"検索エンジンは未起動です。検索エンジンの起動を行って下さい。"},
      {"engine starting", kEnginePresent, 1,
       u"検索エンジン側で起動処理を実行中です。\r\n起動処理が完了するまで、暫くお待ち下さい。"},
      {"engine paused", kReady | kEnginePaused, 1,
       u"検索エンジンのステータスは一時停止状態です。\r\n一時停止モードの解除を行って下さい。"},
      {"manual search", kReady | kEngineManualSearch, 1,
       u"ネットワーク検索処理を実施中です。\r\n検索処理が終わるまで更新は行えません。"},
      {"timer search", kReady | kEngineTimerSearch, 1,
       u"ネットワーク検索処理を実施中です。\r\n検索処理が終わるまで更新は行えません。"},
      {"hub never searched", kReady, 0,
       u"スイッチングハブの稼働状況が不明です。\r\n更新処理は行えません。"},
      {"hub did not answer", kReady, 2,
       u"スイッチングハブの稼働状況が不明です。\r\n更新処理は行えません。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unknown.lastState = c.lastState;
    ui.boxes.clear();
    EXPECT_FALSE(Change(c.status, unknown, Port(1, 0)));
    EXPECT_EQ(waits, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
    EXPECT_EQ(LastBox(), c.text);
  }
}

TEST_F(PortStateTest, OnlyDisablingAPortWithDevicesAsksFirst) {
  const std::u16string question =
      u"本ポートに接続中のネットワーク機器が存在します。\r\nステータスを切り替えますか？";
  ui.answers = {kAnswerNo};
  EXPECT_FALSE(Change(kReady, AnsweredHub(), Port(2, 1)));
  EXPECT_EQ(waits, 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, question);
  EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::kYesNo);

  ui.boxes.clear();
  ui.answers = {kAnswerYes};
  EXPECT_TRUE(Change(kReady, AnsweredHub(), Port(2, 1)));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(ui.boxes.size(), 1u);

  ui.boxes.clear();
  EXPECT_TRUE(Change(kReady, AnsweredHub(), Port(1, 1)));  // enabling never asks
  EXPECT_TRUE(Change(kReady, AnsweredHub(), Port(2, 0)));  // nothing hangs on the port
  EXPECT_TRUE(ui.boxes.empty());
  // A wait that ended without the engine's poll reloads nothing.
  EXPECT_FALSE(Change(kReady, AnsweredHub(), Port(1, 0), kPortWaitEnded));
}

TEST_F(PortStateTest, TheRequestNamesThePortTheHubAndAFreshMarker) {
  ASSERT_TRUE(Change(kReady, AnsweredHub(), Port(2, 0)));
  EXPECT_EQ(seen.entry, 3u);
  EXPECT_EQ(seen.newState, 2u);
  EXPECT_EQ(seen.ifIndex, 1004);
  EXPECT_EQ(seen.switchId, 7u);
  EXPECT_EQ(seen.agentAddress, "198.18.0.5");
  EXPECT_EQ(seen.community, "hub-write");
  char name[32];
  std::snprintf(name, sizeof name, "/snmp_set.%08X.tmp", seen.token);
  EXPECT_EQ(seen.markerPath, dir.Path() + name);
  const uint32_t first = seen.token;
  ASSERT_TRUE(Change(kReady, AnsweredHub(), Port(2, 0)));
  EXPECT_NE(seen.token, first);
}

// The engine polls the whole hub once per change: the worker has read the port until it shows
// the change before it asks, so the tables are reloaded once, whatever they show.
TEST_F(PortStateTest, TheEnginePollsTheHubOncePerChange) {
  ASSERT_EQ(Change(kReady, AnsweredHub(), Port(2, 0)), kPortChangeReloaded);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].pollOnly);
  EXPECT_EQ(requests[0].operBefore, kPortStateUp);
  EXPECT_EQ(requests[0].confirmReads, 10);
  EXPECT_EQ(requests[0].confirmPauseMs, 500);
}

// A poll alone sends the poll request and nothing else: nothing is set or read on the hub (were
// it, the SET would go to a loopback port where nothing answers, and fail).
TEST_F(PortStateTest, APollAloneSendsOnlyThePollRequest) {
  testing::ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  platform::MailslotReceiver engineSlot;
  uint32_t error = 0;
  ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0);
  PortStateRequest request = PortStateRequestOf(AnsweredHub(), Port(1, 0), "", dir.Path());
  request.agentAddress = "127.0.0.1";
  request.agentPort = 9;
  const PortStateRequest again = PortPollRequestOf(request, dir.Path());
  ASSERT_TRUE(again.pollOnly);
  EXPECT_NE(again.token, request.token);
  EXPECT_NE(again.markerPath, request.markerPath);
  testing::WriteWholeFile(again.markerPath, "1");  // left at the path: deleted first
  const PortSetOutcome outcome = PortAdminSetRun(again);
  EXPECT_EQ(outcome.step, 0u);
  EXPECT_EQ(outcome.sendResult, 0);
  EXPECT_EQ(outcome.confirm.reads, 0);
  EXPECT_FALSE(testing::FileExists(again.markerPath));
  MailslotMessage message{};
  ASSERT_EQ(MailslotRead(engineSlot, message, 0, nullptr, &error), 0);
  EXPECT_EQ(std::string(&message.letter, 2), "A1");
  EXPECT_EQ(message.body.pollRequest.switchId, 7u);
  EXPECT_EQ(message.body.pollRequest.windowHandle, again.token);
}

TEST(PortStatesShowChangeTest, APortShowsItsChangeByBothStates) {
  const struct {
    uint32_t newState;
    uint8_t admin, oper, operBefore;
    bool shown;
  } cases[] = {
      {kPortDisable, kPortStateDown, kPortStateDown, kPortStateUp, true},
      {kPortDisable, kPortStateDown, kPortStateUp, kPortStateUp, false},  // the link lags
      {kPortDisable, kPortStateUp, kPortStateUp, kPortStateUp, false},
      {kPortDisable, kPortStateDown, kPortStateTrafficAlert, kPortStateUp, false},
      {kPortEnable, kPortStateUp, kPortStateUp, kPortStateDown, true},
      {kPortEnable, kPortStateUp, kPortStateTrafficAlert, kPortStateDown, true},
      {kPortEnable, kPortStateUp, kPortStateDown, kPortStateDown, false},  // no link yet
      {kPortEnable, kPortStateDown, kPortStateDown, kPortStateDown, false},
      {kPortEnable, kPortStateUp, kPortStateDown, kPortStateUp, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.newState << " " << int{c.admin} << int{c.oper});
    EXPECT_EQ(PortStatesShowChange(c.newState, c.admin, c.oper, c.operBefore), c.shown);
  }
}

constexpr char kAdmin[] = ".1.3.6.1.2.1.2.2.1.7.1004";
constexpr char kOper[] = ".1.3.6.1.2.1.2.2.1.8.1004";

// The worker's SET and reads against an agent double, with the engine's mailslot to receive its
// poll request.
class PortReadsTest : public PortStateTest {
 protected:
  void SetUp() override {
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0);
  }
  // Exactly one poll request of the wait of `token` has come.
  void ExpectOnePollRequest(uint32_t token) {
    uint32_t error = 0;
    MailslotMessage message{};
    ASSERT_EQ(MailslotRead(engineSlot, message, 0, nullptr, &error), 0);
    EXPECT_EQ(std::string(&message.letter, 2), "A1");
    EXPECT_EQ(message.body.pollRequest.windowHandle, token);
    EXPECT_NE(MailslotRead(engineSlot, message, 0, nullptr, &error), 0);
  }

  testing::ScopedEnv run{platform::kRunFolderEnvVar, dir.File("run")};
  platform::MailslotReceiver engineSlot;
};

// The worker against an agent double that plays a hub whose port shows the change at once, only
// after some reads (its link lags the SET), never, or not at all (an agent without ifOperStatus):
// each read is one GET of the port's two states, the reads stop once they show the change, at the
// limit, or at the first failed one, and one poll request follows in every case.
TEST_F(PortReadsTest, TheWorkerReadsThePortUntilItShowsTheChangeThenAsksForOnePoll) {
  const struct Case {
    const char* name;
    uint32_t newState;
    uint8_t operBefore;
    bool hasOper;
    int operFollowsAfter;  // reads of the oper state before it follows the SET; -1 never
    int reads;
    bool shown;
    bool unanswered;
  } cases[] = {
      {"switched off, shown at once", kPortDisable, kPortStateUp, true, 0, 1, true, false},
      {"switched off, the link lags", kPortDisable, kPortStateUp, true, 3, 4, true, false},
      {"switched on, the link comes up late", kPortEnable, kPortStateDown, true, 2, 3, true, false},
      {"switched off, never shown", kPortDisable, kPortStateUp, true, -1, 5, false, false},
      {"switched on without a cable", kPortEnable, kPortStateDown, true, -1, 5, false, false},
      {"switched on, link up before", kPortEnable, kPortStateUp, true, -1, 1, true, false},
      {"no ifOperStatus", kPortDisable, kPortStateUp, false, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeSnmpAgent agent;
    const int before = c.newState == kPortDisable ? 1 : 2;
    agent.SetObject(kAdmin, platform::SnmpIntegerValue(before));
    if (c.hasOper) agent.SetObject(kOper, platform::SnmpIntegerValue(before));
    // The link follows the SET after `operFollowsAfter` reads of the two states.
    int reads = 0;
    agent.SetResponder([&](testing::FakeSnmpAgent& a, const platform::SnmpMessage& request,
                           const sockaddr_in& from) {
      if (request.pdu.type == platform::SnmpPduType::kGet && request.pdu.varbinds.size() == 2 &&
          c.hasOper && ++reads > c.operFollowsAfter && c.operFollowsAfter >= 0) {
        a.SetObject(kOper, platform::SnmpIntegerValue(static_cast<int32_t>(c.newState)));
      }
      a.Reply(a.Answer(request), from);
    });

    PortStateRequest request =
        PortStateRequestOf(AnsweredHub(), Port(c.newState, 0), "", dir.File("run"));
    request.operBefore = c.operBefore;
    request.agentAddress = "127.0.0.1";
    request.agentPort = agent.Port();
    request.confirmReads = 5;
    request.confirmPauseMs = 0;
    const PortSetOutcome outcome = PortAdminSetRun(request);
    ASSERT_EQ(outcome.step, kSnmpSetDone);
    EXPECT_EQ(outcome.confirm.reads, c.reads);
    EXPECT_EQ(outcome.confirm.shown, c.shown);
    EXPECT_EQ(outcome.confirm.unanswered, c.unanswered);

    // On the wire: the SET's GET and SET, then the reads, each one GET of both states.
    std::vector<platform::SnmpMessage> sent;
    for (const auto& datagram : agent.Received()) {
      platform::SnmpMessage m;
      ASSERT_TRUE(platform::SnmpDecodeMessage(datagram, m));
      sent.push_back(m);
    }
    const size_t gets = static_cast<size_t>(c.reads) + (c.unanswered ? 1 : 0);
    ASSERT_EQ(sent.size(), 2 + gets);
    EXPECT_EQ(sent[1].pdu.type, platform::SnmpPduType::kSet);
    platform::SnmpOid admin, oper;
    ASSERT_TRUE(platform::SnmpOidFromText(kAdmin, admin));
    ASSERT_TRUE(platform::SnmpOidFromText(kOper, oper));
    for (size_t i = 2; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].pdu.type, platform::SnmpPduType::kGet);
      EXPECT_EQ(sent[i].community, "hub-write");
      ASSERT_EQ(sent[i].pdu.varbinds.size(), 2u);
      EXPECT_EQ(sent[i].pdu.varbinds[0].name, admin);
      EXPECT_EQ(sent[i].pdu.varbinds[1].name, oper);
    }

    // One poll request, in every case.
    EXPECT_EQ(outcome.sendResult, 0);
    ExpectOnePollRequest(request.token);
  }
}

// The user leaves the wait while the worker sets or reads a port that never shows its change:
// the reads end at once, also in the middle of a pause between two of them, and the poll request
// still follows, once. The stop comes from the agent double as it answers (the user pressed
// Escape meanwhile) or from the test once a read was answered (the worker then pauses for ten
// minutes, or is about to).
TEST_F(PortReadsTest, LeavingTheWaitStopsTheReadsAndStillAsksForThePoll) {
  const struct Case {
    const char* name;
    int stopAt;        // the request (from 1: the SET's GET, its SET, then the reads) it comes at
    bool afterAnswer;  // set by the test once that request was answered, else before the answer
    int pauseMs;
    int reads;
  } cases[] = {
      {"left during the SET", 2, false, 600000, 0},
      {"left while the hub answers the second read", 4, false, 0, 2},
      {"left in the pause after the first read", 3, true, 600000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::StopEvent stop;
    ASSERT_EQ(stop.Create(), 0u);
    std::promise<void> answered;
    testing::FakeSnmpAgent agent;
    agent.SetObject(kAdmin, platform::SnmpIntegerValue(1));
    agent.SetObject(kOper, platform::SnmpIntegerValue(1));  // the link never goes down
    int requests = 0;
    agent.SetResponder([&](testing::FakeSnmpAgent& a, const platform::SnmpMessage& request,
                           const sockaddr_in& from) {
      ++requests;
      if (requests == c.stopAt && !c.afterAnswer) stop.Set();
      a.Reply(a.Answer(request), from);
      if (requests == c.stopAt && c.afterAnswer) answered.set_value();
    });

    PortStateRequest request =
        PortStateRequestOf(AnsweredHub(), Port(kPortDisable, 0), "", dir.File("run"));
    request.agentAddress = "127.0.0.1";
    request.agentPort = agent.Port();
    request.confirmPauseMs = c.pauseMs;
    std::future<PortSetOutcome> worker =
        std::async(std::launch::async, [&] { return PortAdminSetRun(request, &stop); });
    if (c.afterAnswer) {
      answered.get_future().wait();
      stop.Set();
    }
    const PortSetOutcome outcome = worker.get();
    ASSERT_EQ(outcome.step, kSnmpSetDone);
    EXPECT_TRUE(outcome.confirm.stopped);
    EXPECT_FALSE(outcome.confirm.shown);
    EXPECT_EQ(outcome.confirm.reads, c.reads);
    EXPECT_EQ(agent.Received().size(), static_cast<size_t>(2 + c.reads));

    EXPECT_EQ(outcome.sendResult, 0);
    ExpectOnePollRequest(request.token);
  }
}

// A port of unknown state whose hub answers again (the port this machine hangs on, switched on
// again at the hub's console): the agent's first answers may still hold the states the port had
// while it was down, so the port is read until two answers in a row agree, and that is what the
// port map shows and the engine's poll finds. Nothing when a read fails (here the agent answers
// it with an error, as quick a failure as a test can wait for).
TEST_F(PortReadsTest, APortComingBackIsReadUntilTwoAnswersAgree) {
  constexpr int kNone = 0;  // that read fails
  const struct Case {
    const char* name;
    std::vector<int> answers;  // per read: the port's state (1 up, 2 down), or kNone
    size_t reads;
    std::optional<PortStates> settled;
  } cases[] = {
      {"a stale first answer", {2, 1, 1}, 3, PortStates{kPortStateUp, kPortStateUp}},
      {"steady from the first", {1, 1}, 2, PortStates{kPortStateUp, kPortStateUp}},
      {"never two alike: the last", {1, 2, 1, 2}, 4, PortStates{kPortStateDown, kPortStateDown}},
      {"still no answer", {kNone}, 1, std::nullopt},
      {"gone again after one answer", {2, kNone}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeSnmpAgent agent;
    size_t reads = 0;
    agent.SetResponder([&](testing::FakeSnmpAgent& a, const platform::SnmpMessage& request,
                           const sockaddr_in& from) {
      const int state = reads < c.answers.size() ? c.answers[reads] : kNone;
      ++reads;
      a.SetObject(kAdmin, platform::SnmpIntegerValue(state));
      a.SetObject(kOper, platform::SnmpIntegerValue(state));
      platform::SnmpMessage answer = a.Answer(request);
      if (state == kNone) answer.pdu.errorStatus = 5;  // genErr
      a.Reply(answer, from);
    });
    PortStateRequest request =
        PortStateRequestOf(AnsweredHub(), Port(kPortDisable, 0), "", dir.File("run"));
    request.agentAddress = "127.0.0.1";
    request.agentPort = agent.Port();
    request.confirmReads = 4;
    request.confirmPauseMs = 0;
    EXPECT_EQ(PortStatesSettled(request), c.settled);
    // Each read is one GET of both states.
    EXPECT_EQ(reads, c.reads);
    for (const auto& datagram : agent.Received()) {
      platform::SnmpMessage m;
      ASSERT_TRUE(platform::SnmpDecodeMessage(datagram, m));
      EXPECT_EQ(m.pdu.type, platform::SnmpPduType::kGet);
      EXPECT_EQ(m.pdu.varbinds.size(), 2u);
    }
  }
}

TEST_F(PortStateTest, TheEngineAcceptsTheMarkerPath) {
  testing::ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  const PortStateRequest request =
      PortStateRequestOf(AnsweredHub(), Port(1, 0), "", PollMarkerFolderPath());
  EXPECT_NE(PollMarkerName(request.markerPath), "");
  EXPECT_LE(request.markerPath.size(), kMarkerPathMaxBytes);
}

TEST_F(PortStateTest, AHubWithoutWriteCommunityTakesTheConfiguredFallback) {
  testing::WriteWholeFile(dir.File("kestrin.conf"),
                          "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n"
                          "FallbackWriteCommunity = site-fallback\n");
  PortStateHub hub = AnsweredHub();
  const char* const empties[] = {"",
                                 "\x1f"
                                 "abc"};
  for (const char* empty : empties) {
    std::memset(hub.writeCommunity, 0, sizeof hub.writeCommunity);
    std::strcpy(hub.writeCommunity, empty);
    ASSERT_TRUE(Change(kReady, hub, Port(1, 0)));
    EXPECT_EQ(seen.community, "site-fallback");
  }
  // Without the setting there is no fallback: the SET then goes out with an empty community.
  testing::WriteWholeFile(dir.File("kestrin.conf"),
                          "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n");
  ASSERT_TRUE(Change(kReady, hub, Port(1, 0)));
  EXPECT_EQ(seen.community, "");
}

TEST_F(PortStateTest, ThePollRequestCarriesNoCommunity) {
  PortStateRequest request;
  request.switchId = 0x0102;
  request.token = 0xA1B2C3D4;
  request.agentAddress = "198.18.0.5";
  request.community = "hub-write";
  request.markerPath = "/run/kestrin/markers/snmp_set.A1B2C3D4.tmp";
  const MailslotMessage message = SwitchPollRequestOf(request);
  uint8_t bytes[344];
  std::memcpy(bytes, &message, sizeof bytes);
  EXPECT_EQ(bytes[32], 'A');
  EXPECT_EQ(bytes[33], '1');
  const uint8_t switchId[4] = {0x02, 0x01, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 52, switchId, 4), 0);
  const uint8_t handle[4] = {0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(std::memcmp(bytes + 60, handle, 4), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 64), "198.18.0.5");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 128), 24), std::string(24, '\0'));
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 152),
               "/run/kestrin/markers/snmp_set.A1B2C3D4.tmp");
  // Nothing of the community anywhere in the message.
  const std::string all(reinterpret_cast<const char*>(bytes), sizeof bytes);
  EXPECT_EQ(all.find("hub-write"), std::string::npos);
}

// The poll request tells the engine of the switch for its log: the port as the map numbers it and
// its interface index, the state asked for, how the SET went and what the reads after it found. A
// failed SET's request names no marker (the engine polls nothing for it); a poll alone tells of no
// switch.
TEST_F(PortStateTest, ThePollRequestTellsTheEngineOfTheSwitch) {
  const struct Case {
    const char* name;
    bool pollOnly;
    uint32_t step, lastError;
    PortConfirmOutcome confirm;
    uint32_t fields[6];  // u32 at 232, 236, 240, 244, 248, 252
    bool marker;
  } cases[] = {
      {"shown", false, 0, 0, {.reads = 1, .shown = true}, {7, 3, 2, 0, 0, 1}, true},
      {"not shown yet", false, 0, 0, {.reads = 10}, {7, 3, 2, 0, 0, 2}, true},
      {"a read unanswered",
       false,
       0,
       0,
       {.reads = 2, .unanswered = true},
       {7, 3, 2, 0, 0, 3},
       true},
      {"the wait left", false, 0, 0, {.reads = 1, .stopped = true}, {7, 3, 2, 0, 0, 4}, true},
      {"the SET refused", false, 12, 2, {}, {7, 3, 2, 12, 2, 0}, false},
      {"a poll alone", true, 0, 0, {}, {0, 0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortStateRequest request;
    request.entry = 2;
    request.ifIndex = 7;
    request.newState = 2;
    request.pollOnly = c.pollOnly;
    request.markerPath = "/run/kestrin/markers/snmp_set.A1B2C3D4.tmp";
    PortSetOutcome outcome;
    outcome.step = c.step;
    outcome.lastError = c.lastError;
    outcome.confirm = c.confirm;
    const MailslotMessage message = SwitchPollRequestOf(request, outcome);
    uint8_t bytes[344];
    std::memcpy(bytes, &message, sizeof bytes);
    for (size_t i = 0; i < 6; ++i) {
      uint32_t field = 0;
      std::memcpy(&field, bytes + 232 + 4 * i, 4);
      EXPECT_EQ(field, c.fields[i]) << "at " << 232 + 4 * i;
    }
    EXPECT_EQ(bytes[152] != 0, c.marker);
  }
}

TEST_F(PortStateTest, AMarkerPathTooLongForTheRequestSetsNothing) {
  PortStateRequest request;
  request.agentAddress = "198.18.0.5";
  request.markerPath = "/" + std::string(70, 'x') + "/snmp_set.00000001.tmp";
  const PortSetOutcome outcome = PortAdminSetRun(request);
  EXPECT_EQ(outcome.step, kPortMarkerPathTooLong);
  EXPECT_EQ(PortSetErrorText(outcome), u"(1000, 123)");
}

TEST_F(PortStateTest, TheFailureTextNamesThePortFromOne) {
  PortSetOutcome outcome;
  outcome.step = 6;
  outcome.lastError = 1460;
  EXPECT_EQ(PortSetFailureText(24, outcome),
            u"ポート番号 (25) の更新でエラーが発生しました。\r\n  エラー情報 : (6, 1460)\r\n  "
            u"書き込み用のコミュニティ名で問い合わせましたが、スイッチングハブから応答がありません"
            u"でした。\r\n  コミュニティ名が正しいか、このコンピューターからスイッチングハブに届く"
            u"か（ネットワークの接続、電源）を確かめて下さい。");
}

// A wrong write community and a hub out of reach both leave the read unanswered (a v1 agent drops
// a request with a community it does not know); every code says what it means and what to check.
TEST_F(PortStateTest, TheFailureTextSaysWhatTheCodesMean) {
  const struct Case {
    uint32_t step, lastError;
    const char16_t* cause;  // "" when the codes are all there is
  } cases[] = {
      {6, 1460,
       u"書き込み用のコミュニティ名で問い合わせましたが、スイッチングハブから応答がありませんでし"
       u"た。"},
      {6, 1231, u"スイッチングハブに問い合わせを送れませんでした（システムのエラー 1231）。"},
      {11, 10051, u"スイッチングハブに問い合わせを送れませんでした（システムのエラー 10051）。"},
      {5, 87,
       u"スイッチングハブのアドレスまたはコミュニティ名が使えません（システムのエラー 87）。"},
      {7, 2,
       u"スイッチングハブは、このポートの状態の読み取りを拒否しました（SNMPのエラー 2: "
       u"noSuchName）。"},
      {12, 2,
       u"スイッチングハブは、ポートの状態の変更を拒否しました（SNMPのエラー 2: noSuchName）。"},
      {12, 17,
       u"スイッチングハブは、ポートの状態の変更を拒否しました（SNMPのエラー 17: notWritable）。"},
      {12, 99, u"スイッチングハブは、ポートの状態の変更を拒否しました（SNMPのエラー 99: ）。"},
      {999, 0, u"スイッチングハブの答えたポートの状態が整数ではありません。"},
      {1000, 123, u"一時フォルダーのパスが長すぎるため、検索エンジンに更新を依頼できません。"},
      {3, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.step << ", " << c.lastError);
    PortSetOutcome outcome;
    outcome.step = c.step;
    outcome.lastError = c.lastError;
    const std::u16string cause = PortSetCauseText(outcome);
    EXPECT_EQ(cause.substr(0, std::u16string_view(c.cause).size()), c.cause);
    EXPECT_EQ(cause.empty(), c.cause[0] == u'\0');
    // The codes stay, with the meaning on the lines after them.
    const std::u16string text = PortSetFailureText(0, outcome);
    const std::u16string codes = u"エラー情報 : " + PortSetErrorText(outcome);
    ASSERT_NE(text.find(codes), std::u16string::npos);
    EXPECT_EQ(text.substr(text.find(codes) + codes.size()),
              cause.empty() ? u"" : u"\r\n  " + cause);
  }
}

// Only a SET that went out and got no answer leaves the port's state open: the box then says the
// port may have changed (a warning, not the error of a failed step) and the wait ends so, without
// a poll. Every other failure is the error box with its step.
TEST_F(PortStateTest, ASetWithoutAnAnswerSaysThePortMayHaveChanged) {
  const struct Case {
    uint32_t step, lastError;
    MessageKind kind;
    int waitResult;
    const char16_t* text;
  } cases[] = {
      {11, 1460, MessageKind::kWarning, kPortWaitUnanswered,
       u"ポート番号 (2) の状態の変更をスイッチングハブに送りましたが、応答がありませんでした。\r\n"
       u"ポートの状態は変わっている可能性があります。ポートの状態を不明として表示し、スイッチングハ"
       u"ブ"
       u"が応答したときに読み直します。"},
      {11, 101, MessageKind::kError, kPortWaitEnded,
       u"ポート番号 (2) の更新でエラーが発生しました。\r\n  エラー情報 : (11, 101)\r\n  "
       u"スイッチングハブに問い合わせを送れませんでした（システムのエラー 101）。\r\n  "
       u"このコンピューターのネットワークの設定を確かめて下さい。"},
      {12, 2, MessageKind::kError, kPortWaitEnded,
       u"ポート番号 (2) の更新でエラーが発生しました。\r\n  エラー情報 : (12, 2)\r\n  "
       u"スイッチングハブは、ポートの状態の変更を拒否しました（SNMPのエラー 2: noSuchName）。"
       u"\r\n  書き込み用のコミュニティ名に書き込みの権限があるかを確かめて下さい。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    PortSetOutcome outcome;
    outcome.step = c.step;
    outcome.lastError = c.lastError;
    const PortSetReport report = PortSetReportOf(1, outcome);
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_EQ(report.waitResult, c.waitResult);
    EXPECT_EQ(report.text, c.text);
  }
  // The change then ends with the port's state unknown, and nothing is reloaded.
  EXPECT_EQ(Change(kReady, AnsweredHub(), Port(2, 0), kPortWaitUnanswered), kPortChangeUnknown);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(reloads, 0);
}

TEST_F(PortStateTest, TheMarkerIsTakenOnceAndALinkOnlyAsItself) {
  const std::string marker = dir.File("snmp_set.00000001.tmp");
  EXPECT_FALSE(PortMarkerTaken(marker));
  testing::WriteWholeFile(marker, "1");
  EXPECT_TRUE(PortMarkerTaken(marker));
  EXPECT_FALSE(testing::FileExists(marker));
  EXPECT_FALSE(PortMarkerTaken(marker));
  // A link put at the name is removed as a link; what it points at stays.
  const std::string target = dir.File("kept");
  testing::WriteWholeFile(target, "x");
  ASSERT_EQ(::symlink(target.c_str(), marker.c_str()), 0);
  EXPECT_TRUE(PortMarkerTaken(marker));
  EXPECT_TRUE(testing::FileExists(target));
}

}  // namespace
}  // namespace kestrin
