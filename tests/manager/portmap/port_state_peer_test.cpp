// The port-state worker against net-snmp's snmpd on loopback, with the engine's slot played by
// the test: the SET reaches the hub's ifAdminStatus, the port's two states are read back until they
// show the change or the reads run out, and only a done SET is followed by the poll request.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "common/snmp_set_integer.h"
#include "manager/portmap/port_map_data.h"
#include "manager/portmap/port_state.h"
#include "platform/run_folder.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/snmp_agents.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr char kPortStatus[] = ".1.3.6.1.2.1.2.2.1.7.4242";

class PortStateAgentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    snmpd_ = std::make_unique<testing::SnmpdAgent>(
        "rwcommunity kestrin-rw 127.0.0.1\n"
        "rocommunity kestrin-ro 127.0.0.1\n"
        "override -rw .1.3.6.1.2.1.2.2.1.7.4242 integer 1\n"
        "override .1.3.6.1.2.1.2.2.1.8.4242 integer 1\n"
        "override .1.3.6.1.2.1.2.2.1.7.4243 integer 3\n"
        "override .1.3.6.1.2.1.2.2.1.8.4243 integer 7\n",
        "kestrin-ro");
  }
  static void TearDownTestSuite() { snmpd_.reset(); }

  PortStateAgentTest() : runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override { ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log(); }

  PortStateRequest Request(const char* community, uint32_t newState) const {
    PortStateRequest request;
    request.entry = 4;
    request.newState = newState;
    request.ifIndex = 4242;
    request.switchId = 9;
    request.agentAddress = "127.0.0.1";
    request.community = community;
    request.token = 0x0000BEEF;
    request.markerPath = PortMarkerPath(dir.File("run/markers"), request.token);
    request.agentPort = snmpd_->Port();
    request.operBefore = 1;  // the link is up, and stays up: the agent's ifOperStatus is fixed
    request.confirmReads = 3;
    request.confirmPauseMs = 0;
    return request;
  }
  static int64_t Read() {
    const auto answer =
        testing::SnmpExchange(snmpd_->Endpoint(), platform::SnmpVersion::kV1, "kestrin-ro",
                              platform::SnmpPduType::kGet, kPortStatus);
    return answer ? answer->pdu.varbinds.at(0).value.integer : -1;
  }
  static std::unique_ptr<testing::SnmpdAgent> snmpd_;
  testing::TempDir dir;
  testing::ScopedEnv runFolder;
};

std::unique_ptr<testing::SnmpdAgent> PortStateAgentTest::snmpd_;

// The reads of a port of unknown state give the port tables' states, as the reads after a SET do:
// ifAdminStatus testing(3) and ifOperStatus lowerLayerDown(7) are not up (and no traffic alert);
// a port the agent lacks gives nothing.
TEST_F(PortStateAgentTest, SettledReadsGiveTheTablesStates) {
  PortStateRequest request = Request("kestrin-ro", kPortEnable);
  EXPECT_EQ(PortStatesSettled(request), (PortStates{kPortStateUp, kPortStateUp}));
  request.ifIndex = 4243;
  EXPECT_EQ(PortStatesSettled(request), (PortStates{kPortStateDown, kPortStateDown}));
  request.ifIndex = 4244;
  EXPECT_EQ(PortStatesSettled(request), std::nullopt);
}

// The engine's slot played by the test.
class PortStatePeerTest : public PortStateAgentTest {
 protected:
  void SetUp() override {
    PortStateAgentTest::SetUp();
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0) << error;
  }
  // The next message on the engine's slot, or none within `waitMs`.
  bool EngineReceived(MailslotMessage& message, int waitMs) {
    uint32_t error = 0;
    return MailslotRead(engineSlot, message, waitMs, nullptr, &error) == 0;
  }
  platform::MailslotReceiver engineSlot;
};

TEST_F(PortStatePeerTest, ADoneSetSendsThePollRequestWithTheMarker) {
  const PortStateRequest request = Request("kestrin-rw", 2);
  testing::WriteWholeFile(request.markerPath, "1");  // left by an earlier wait
  const PortSetOutcome outcome = PortAdminSetRun(request);
  ASSERT_EQ(outcome.step, kSnmpSetDone);
  EXPECT_EQ(outcome.sendResult, 0);
  EXPECT_EQ(Read(), 2);
  EXPECT_FALSE(testing::FileExists(request.markerPath));

  MailslotMessage message{};
  ASSERT_TRUE(EngineReceived(message, 5000));
  EXPECT_EQ(message.letter, 'A');
  EXPECT_EQ(message.subCode, '1');
  EXPECT_EQ(message.body.pollRequest.switchId, 9u);
  EXPECT_EQ(message.body.pollRequest.windowHandle, 0xBEEFu);
  EXPECT_EQ(std::string(message.body.pollRequest.markerPath), request.markerPath);
  EXPECT_EQ(std::string(message.body.pollRequest.community), "");
  // The port stays up on this agent: switched off, the reads run out without showing it.
  EXPECT_EQ(message.body.pollRequest.portNewState, 2u);
  EXPECT_EQ(message.body.pollRequest.portSetStep, 0u);
  EXPECT_EQ(message.body.pollRequest.portShown, uint32_t{kPortShownNotYet});

  ASSERT_EQ(PortAdminSetRun(Request("kestrin-rw", 1)).step, kSnmpSetDone);
  EXPECT_EQ(Read(), 1);
  ASSERT_TRUE(EngineReceived(message, 5000));
}

// Switched on, the port shows it at the first read, and one poll request follows; switched off,
// its link stays up on this agent, so the reads run out, and one poll request still follows.
TEST_F(PortStatePeerTest, TheReadsAfterTheSetEndWhenThePortShowsItOrRunOut) {
  const struct {
    uint32_t newState;
    int reads;
    bool shown;
  } cases[] = {{1, 1, true}, {2, 3, false}, {1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newState);
    const PortSetOutcome outcome = PortAdminSetRun(Request("kestrin-rw", c.newState));
    ASSERT_EQ(outcome.step, kSnmpSetDone);
    EXPECT_EQ(outcome.confirm.reads, c.reads);
    EXPECT_EQ(outcome.confirm.shown, c.shown);
    EXPECT_FALSE(outcome.confirm.unanswered);
    EXPECT_EQ(Read(), c.newState);
    MailslotMessage message{};
    ASSERT_TRUE(EngineReceived(message, 5000));
    EXPECT_EQ(std::string(&message.letter, 2), "A1");
    EXPECT_FALSE(EngineReceived(message, 0));
  }
}

// A refused SET is told to the engine for its log alone: no marker is named, so nothing is polled.
TEST_F(PortStatePeerTest, ARefusedSetIsToldToTheEngineForItsLogAlone) {
  const PortSetOutcome outcome = PortAdminSetRun(Request("kestrin-ro", 2));
  EXPECT_EQ(outcome.step, kSnmpSetErrorStatus);
  EXPECT_EQ(PortSetErrorText(outcome), u"(12, 2)");  // noSuchName from a v1 agent
  EXPECT_EQ(Read(), 1);
  MailslotMessage message{};
  ASSERT_TRUE(EngineReceived(message, 5000));
  EXPECT_EQ(std::string(&message.letter, 2), "A1");
  const PollRequestBody& body = message.body.pollRequest;
  EXPECT_EQ(body.markerPath[0], '\0');
  EXPECT_EQ(body.portNumber, 5u);
  EXPECT_EQ(body.portIfIndex, 4242u);
  EXPECT_EQ(body.portNewState, 2u);
  EXPECT_EQ(body.portSetStep, 12u);
  EXPECT_EQ(body.portSetError, 2u);
  EXPECT_FALSE(EngineReceived(message, 200));
}

// The whole road with the real engine: the SET reaches the hub, the engine takes the poll request
// and writes the marker the manager waits for, at the path the manager named.
class PortStateEngineTest : public PortStateAgentTest {
 protected:
  void TearDown() override {
    if (engine > 0) {
      ::kill(engine, SIGKILL);
      ::waitpid(engine, nullptr, 0);
    }
  }
  pid_t engine = -1;
};

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

TEST_F(PortStateEngineTest, TheEngineWritesTheMarkerTheWaitTakes) {
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  engine = ::fork();
  if (engine == 0) {
    char* argv[] = {const_cast<char*>(kHoldvane.c_str()), nullptr};
    ::execv(kHoldvane.c_str(), argv);
    ::_exit(127);
  }
  ASSERT_GT(engine, 0);
  // The engine has finished starting once its signal file is there.
  bool ready = false;
  for (int i = 0; i < 3000 && !ready; ++i) {
    ready = testing::FileExists(dir.File("Install/EngSignal.ctl"));
    int status = 0;
    if (!ready && ::waitpid(engine, &status, WNOHANG) == engine) {
      engine = -1;
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (code >= 8 && code <= 11)
        GTEST_SKIP() << "no network adapter here (status " << code << ")";
      FAIL() << "holdvane ended with status " << code;
    }
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ready);

  PortStateRequest request = Request("kestrin-rw", 2);
  request.markerPath = PortMarkerPath(PollMarkerFolderPath(), request.token);
  const PortSetOutcome outcome = PortAdminSetRun(request);
  ASSERT_EQ(outcome.step, kSnmpSetDone);
  ASSERT_EQ(outcome.sendResult, 0);
  EXPECT_EQ(Read(), 2);
  bool taken = false;
  for (int i = 0; i < 1000 && !taken; ++i) {
    taken = PortMarkerTaken(request.markerPath);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(taken);
  EXPECT_FALSE(testing::FileExists(request.markerPath));
  // The engine logs the switch before it writes the marker: its log names who switched the port,
  // and how (the engine registers no hub 9).
  std::string who = " by user " + std::to_string(::getuid());
  if (const passwd* user = ::getpwuid(::getuid())) who += std::string(" (") + user->pw_name + ")";
  const std::string line = " Port 5 (ifIndex 4242) of hub 9 (not registered) switched off" + who +
                           ": the hub does not show it yet";
  EXPECT_NE(testing::ReadWholeFile(dir.File("Log/Holdvane.log")).find(line), std::string::npos)
      << line;
  ASSERT_EQ(PortAdminSetRun(Request("kestrin-rw", 1)).step, kSnmpSetDone);
}

}  // namespace
}  // namespace kestrin
