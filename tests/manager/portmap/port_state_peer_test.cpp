// The port-state worker against net-snmp's snmpd on loopback, with the engine's slot played by
// the test: the SET reaches the hub's ifAdminStatus, and only a done SET is followed by the poll
// request.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/mailslot_message.h"
#include "common/snmp_set_integer.h"
#include "manager/portmap/port_state.h"
#include "platform/run_folder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/snmp_agents.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr char kPortStatus[] = ".1.3.6.1.2.1.2.2.1.7.4242";

class PortStatePeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    snmpd_ = std::make_unique<testing::SnmpdAgent>(
        "rwcommunity kestrin-rw 127.0.0.1\n"
        "rocommunity kestrin-ro 127.0.0.1\n"
        "override -rw .1.3.6.1.2.1.2.2.1.7.4242 integer 1\n",
        "kestrin-ro");
  }
  static void TearDownTestSuite() { snmpd_.reset(); }

  PortStatePeerTest() : runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log();
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0) << error;
  }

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
    return request;
  }
  static int64_t Read() {
    const auto answer =
        testing::SnmpExchange(snmpd_->Endpoint(), platform::SnmpVersion::kV1, "kestrin-ro",
                              platform::SnmpPduType::kGet, kPortStatus);
    return answer ? answer->pdu.varbinds.at(0).value.integer : -1;
  }
  // The next message on the engine's slot, or none within `waitMs`.
  bool EngineReceived(MailslotMessage& message, int waitMs) {
    uint32_t error = 0;
    return MailslotRead(engineSlot, message, waitMs, nullptr, &error) == 0;
  }

  static std::unique_ptr<testing::SnmpdAgent> snmpd_;
  testing::TempDir dir;
  testing::ScopedEnv runFolder;
  platform::MailslotReceiver engineSlot;
};

std::unique_ptr<testing::SnmpdAgent> PortStatePeerTest::snmpd_;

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

  ASSERT_EQ(PortAdminSetRun(Request("kestrin-rw", 1)).step, kSnmpSetDone);
  EXPECT_EQ(Read(), 1);
  ASSERT_TRUE(EngineReceived(message, 5000));
}

TEST_F(PortStatePeerTest, ARefusedSetSendsNothing) {
  const PortSetOutcome outcome = PortAdminSetRun(Request("kestrin-ro", 2));
  EXPECT_EQ(outcome.step, kSnmpSetErrorStatus);
  EXPECT_EQ(PortSetErrorText(outcome), u"(12, 2)");  // noSuchName from a v1 agent
  EXPECT_EQ(Read(), 1);
  MailslotMessage message{};
  EXPECT_FALSE(EngineReceived(message, 200));
}

}  // namespace
}  // namespace kestrin
