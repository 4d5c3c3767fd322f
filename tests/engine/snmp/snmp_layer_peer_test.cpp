// The request layer against real agents: snmpsim (with its delay variation for late and lost
// answers) and net-snmp's snmpd.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/device_poll/device_sysdescr.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/snmp_agents.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;

std::string SnmprecFixture() {
  std::string text =
      "1.3.6.1.2.1.1.1.0|4|kestrin peer hub\n"
      "1.3.6.1.2.1.1.5.0|4:delay|value=late hub,wait=1500\n"
      "1.3.6.1.2.1.1.6.0|4:delay|value=never,wait=100000\n";
  for (int i = 1; i <= 10; ++i) {
    text += "1.3.6.1.2.1.2.2.1.2." + std::to_string(i) + "|4|port " + std::to_string(i) + "\n";
  }
  for (int i = 1; i <= 30; ++i) {
    text += "1.3.6.1.2.1.31.1.1.1.1." + std::to_string(i) + "|4:delay|value=slow,wait=200\n";
  }
  for (int i = 1; i <= 3; ++i) {
    text += "1.3.6.1.4.1.99999.9." + std::to_string(i) + "|2|" + std::to_string(i) + "\n";
  }
  return text;
}

class SnmpLayerPeerTest : public SnmpLayerFixture {
 protected:
  static void SetUpTestSuite() {
    snmpsim_ = std::make_unique<SnmpsimAgent>(
        std::map<std::string, std::string>{{"poll", SnmprecFixture()}});
  }
  static void TearDownTestSuite() { snmpsim_.reset(); }

  void SetUp() override {
    SnmpLayerFixture::SetUp();
    ASSERT_TRUE(snmpsim_->Running()) << snmpsim_->Log();
  }

  // Opens the shared session for a poll, its clock `divisor` times faster than the design's.
  void OpenPoll(uint32_t divisor, platform::SnmpVersion version = platform::SnmpVersion::kV2c) {
    UseAgent(snmpsim_->Port(), divisor, version);
    ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    SnmpSharedSession.responseHandler = TestDispatch;
    SnmpSharedSession.lastRequestId = 1000;
  }

  static std::unique_ptr<SnmpsimAgent> snmpsim_;
};

std::unique_ptr<SnmpsimAgent> SnmpLayerPeerTest::snmpsim_;

// At half the design's time: an answer after 1.5 s ("3 s") within the time-out of 2.5 s ("5 s")
// and the wait of 3 s ("6 s"), a second to spare for a busy machine.
TEST_F(SnmpLayerPeerTest, AGetAnsweredLateButInTimeIsTaken) {
  OpenPoll(2);
  PolledRecord& hub = Record();
  ASSERT_EQ(SnmpDeviceRequest(hub.Target(), "poll", "1.3.6.1.2.1.1.5.0", kSnmpPduGet), kSnmpSent);
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  ASSERT_EQ(hub.rows.size(), 1u);
  EXPECT_EQ(hub.rows[0].value.bytes, "late hub");
}

TEST_F(SnmpLayerPeerTest, AGetNeverAnsweredEndsInTheErrorCallback) {
  OpenPoll(5);
  PolledRecord& hub = Record();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SnmpDeviceRequest(hub.Target(), "poll", "1.3.6.1.2.1.1.6.0", kSnmpPduGet), kSnmpSent);
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);  // the time-out, "5 s"
  EXPECT_EQ(hub.request.state, kSnmpTransportError);
  EXPECT_EQ(hub.request.requestId, 0u);
  EXPECT_TRUE(hub.rows.empty());
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].function, "SnmpApiCallback4");
}

// Asked row by row: a GETBULK would read on into the slow rows after the column, and snmpsim
// answers one request at a time.
TEST_F(SnmpLayerPeerTest, AWalkLeavesItsColumn) {
  OpenPoll(5);
  PolledRecord& hub = Record("1.3.6.1.2.1.2.2.1.2");
  hub.request.profile.bulk = kBulkRefused;
  EXPECT_EQ(Exchange(hub, "poll", "1.3.6.1.2.1.2.2.1.2", kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  ASSERT_EQ(hub.rows.size(), 10u);
  EXPECT_EQ(hub.rows[9].value.bytes, "port 10");
}

TEST_F(SnmpLayerPeerTest, AWalkEndsAtTheEndOfTheMibInBothVersions) {
  for (auto version : {platform::SnmpVersion::kV2c, platform::SnmpVersion::kV1}) {
    SCOPED_TRACE(version == platform::SnmpVersion::kV1 ? "v1" : "v2c");
    OpenPoll(5, version);
    PolledRecord& hub = Record("1.3.6.1.4.1.99999.9");
    EXPECT_EQ(Exchange(hub, "poll", "1.3.6.1.4.1.99999.9", kSnmpPduWalk).end,
              SnmpExchangeEnd::kDone);
    EXPECT_EQ(hub.request.state, kSnmpAnswered);
    EXPECT_EQ(hub.request.requestId, 0u);
    EXPECT_EQ(hub.rows.size(), 3u);
    SnmpSessionClose();
  }
}

// At a fifth of the design's time a walk ends after 3.6 s of silence; thirty rows of 0.2 s, asked
// one by one, take 6 s, each well within its request's time-out of 1 s: the walk is read to its
// end.
TEST_F(SnmpLayerPeerTest, ASlowWalkIsReadToItsEnd) {
  OpenPoll(5);
  PolledRecord& hub = Record("1.3.6.1.2.1.31.1.1.1.1");
  hub.request.profile.bulk = kBulkRefused;
  ASSERT_EQ(Exchange(hub, "poll", "1.3.6.1.2.1.31.1.1.1.1", kSnmpPduWalk).end,
            SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(hub.rows.size(), 30u);
}

class SnmpdLayerPeerTest : public SnmpLayerFixture {};

TEST_F(SnmpdLayerPeerTest, PollsSnmpdAndEndsAWalkAtTheEndOfItsView) {
  SnmpdAgent snmpd(
      "view systemview included .1.3.6.1.2.1.1\n"
      "rocommunity kestrin-ro 127.0.0.1 -V systemview\n"
      "sysDescr kestrin snmpd hub",
      "kestrin-ro");
  ASSERT_TRUE(snmpd.Running()) << snmpd.Log();
  for (auto version : {platform::SnmpVersion::kV2c, platform::SnmpVersion::kV1}) {
    SCOPED_TRACE(version == platform::SnmpVersion::kV1 ? "v1" : "v2c");
    UseAgent(snmpd.Port(), 5, version);
    ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback6), 0);
    SnmpSharedSession.responseHandler = TestDispatch;

    PolledRecord& device = Record();
    ASSERT_EQ(SnmpDeviceRequest(device.Target(), "kestrin-ro", "1.3.6.1.2.1.1.1.0", kSnmpPduGet),
              kSnmpSent);
    EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
    EXPECT_EQ(device.request.state, kSnmpAnswered);
    ASSERT_EQ(device.rows.size(), 1u);
    EXPECT_EQ(device.rows[0].value.bytes, "kestrin snmpd hub");

    // Outside the view an object is missing: an error status in either version.
    PolledRecord& hidden = Record();
    ASSERT_EQ(SnmpDeviceRequest(hidden.Target(), "kestrin-ro", "1.3.6.1.2.1.2.1.0", kSnmpPduGet),
              kSnmpSent);
    EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
    EXPECT_EQ(hidden.request.state, kSnmpErrorStatus);

    // The system group is the whole view: its walk ends at the end of the MIB.
    PolledRecord& walk = Record("1.3.6.1.2.1");
    EXPECT_EQ(Exchange(walk, "kestrin-ro", "1.3.6.1.2.1.1", kSnmpPduWalk).end,
              SnmpExchangeEnd::kDone);
    EXPECT_EQ(walk.request.state, kSnmpAnswered);
    EXPECT_GE(walk.rows.size(), 7u);

    // Another community gets no answer at all.
    PolledRecord& refused = Record();
    ASSERT_EQ(SnmpDeviceRequest(refused.Target(), "wrong", "1.3.6.1.2.1.1.1.0", kSnmpPduGet),
              kSnmpSent);
    EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
    EXPECT_EQ(refused.request.state, kSnmpTransportError);
    SnmpSessionClose();
  }
}

}  // namespace
}  // namespace kestrin::testing
