#pragma once
// The walks of the request layer's tests against the in-process agent: a column of rows under a
// MAC's index, the agent's objects around it, the requests it received, and the walks and sweeps
// a poll asks.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/snmp/snmp_codec.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {

inline constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
inline constexpr char kColumn[] = "1.3.6.1.2.1.17.4.3.1.2";
inline constexpr char kAfter[] = "1.3.6.1.2.1.17.4.3.1.3.1";

inline std::string Row(int i) {
  return std::string(kColumn) + ".0.27.33.0." + std::to_string(i / 256) + "." +
         std::to_string(i % 256);
}

class SnmpWalkFixture : public SnmpLayerFixture {
 protected:
  void SetUp() override {
    SnmpLayerFixture::SetUp();
    agent_.SetObject(kSysDescr,
                     platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, "fake hub"));
    agent_.SetObject(kAfter, platform::SnmpIntegerValue(3));
    UseAgent(agent_.Port(), 10);  // GET wait 600 ms, request time-out 500 ms, walk 1.8 s
  }

  void Rows(int count) {
    for (int i = 1; i <= count; ++i) agent_.SetObject(Row(i), platform::SnmpIntegerValue(i % 48));
  }

  // The requests the agent received, decoded.
  std::vector<platform::SnmpMessage> Requests() {
    std::vector<platform::SnmpMessage> requests;
    for (const auto& datagram : agent_.Received()) {
      platform::SnmpMessage m;
      if (platform::SnmpDecodeMessage(datagram, m)) requests.push_back(m);
    }
    return requests;
  }

  // Asks the column on the shared session as `pduType` (a walk, or one GETNEXT) and waits for the
  // exchange's end. `getNextOnly`: the record's agent is known not to answer GETBULK.
  PolledRecord& Walk(uint32_t pduType, SnmpExchangeResult* ended = nullptr,
                     bool getNextOnly = false) {
    EXPECT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    PolledRecord& hub = Record(kColumn);
    if (getNextOnly) hub.request.profile.bulk = kBulkRefused;
    const SnmpExchangeResult result = Exchange(hub, "public", kColumn, pduType);
    if (ended) *ended = result;
    return hub;
  }

  // The walk of the column for the record, as a poll asks it.
  static SnmpExchange ColumnWalk(PolledRecord& record) {
    SnmpExchange walk;
    walk.target = record.Target();
    walk.community = "public";
    walk.oidText = kColumn;
    walk.pduType = kSnmpPduWalk;
    walk.waitMs = kSnmpWalkWaitMs;
    return walk;
  }

  // Walks the column again for the same record (what its agent's profile learnt stays).
  void WalkAgain(PolledRecord& hub) {
    ASSERT_EQ(Exchange(hub, "public", kColumn, kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
  }

  // Every answer 100 ms late.
  void Slow() {
    agent_.SetResponder(
        [](FakeSnmpAgent& agent, const platform::SnmpMessage& request, const sockaddr_in& from) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          agent.Reply(agent.Answer(request), from);
        });
  }

  // Asks for the description as a sweep does, with the v1 question after a v2c silence, and waits
  // for the sweep's end.
  PolledRecord& Sweep() {
    EXPECT_EQ(SnmpSessionOpen(SnmpApiCallback3), 0);
    SnmpSharedSession.responseHandler = TestDispatch;
    PolledRecord& hub = Record();
    SnmpSharedSession.completionEvent.Reset();
    SnmpSharedSession.outstandingCount = 2;
    EXPECT_EQ(SnmpSweepRequest(hub.Target(), "public", kSysDescr, 20, 0, kSnmpSwitchSweepWaitMs),
              kSnmpSent);
    if (--SnmpSharedSession.outstandingCount == 0) SnmpSharedSession.completionEvent.Set();
    EXPECT_EQ(SnmpWaitShared(kSnmpSwitchSweepWaitMs), kSnmpWaitSignalled);
    return hub;
  }

  FakeSnmpAgent agent_;
};

}  // namespace kestrin::testing
