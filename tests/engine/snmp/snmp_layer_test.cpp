// The request layer against the in-process agent: sends, callbacks, sweeps, slots, and the
// cases that need an exact delay or a silent agent.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "engine/device_poll/device_sysdescr.h"
#include "engine/device_poll/host_resource_sample.h"
#include "engine/snmp/snmp_values.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/snmp/snmp_codec.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;
using platform::SnmpSyntax;

constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
constexpr char kIfDescr[] = "1.3.6.1.2.1.2.2.1.2";

// A sweep's handler stores the answer; the count of requests, not the handler, ends the sweep.
void SweepDispatch(const SnmpAnswer& answer) {
  PolledRecord* record = FindById(answer.requestId);
  if (!record) return;
  record->request.state = kSnmpAnswered;
  record->request.requestId = 0;
  if (!answer.pdu->varbinds.empty()) record->rows.push_back(answer.pdu->varbinds[0]);
}

class SnmpLayerTest : public SnmpLayerFixture {
 protected:
  void SetUp() override {
    SnmpLayerFixture::SetUp();
    agent_.SetObject(kSysDescr, platform::SnmpBytesValue(SnmpSyntax::kOctetString, "fake hub"));
    for (int i = 1; i <= 5; ++i) {
      agent_.SetObject(
          std::string(kIfDescr) + "." + std::to_string(i),
          platform::SnmpBytesValue(SnmpSyntax::kOctetString, "port" + std::to_string(i)));
    }
    UseAgent(agent_.Port(), 10);  // GET wait 600 ms, request time-out 500 ms, walk 1.8 s
  }

  void Silence() {
    agent_.SetResponder([](FakeSnmpAgent&, const platform::SnmpMessage&, const sockaddr_in&) {});
  }

  FakeSnmpAgent agent_;
};

TEST_F(SnmpLayerTest, AnAnsweredGetReachesItsDispatcher) {
  const int resetsBefore = recordsReset;
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback6), 0);
  EXPECT_EQ(recordsReset, resetsBefore + 1);
  SnmpSharedSession.responseHandler = TestDispatch;
  SnmpSharedSession.lastRequestId = 1000;
  PolledRecord& device = Record();
  ASSERT_EQ(SnmpDeviceRequest(device.Target(), "public", kSysDescr, kSnmpPduGet), kSnmpSent);
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
  EXPECT_EQ(device.request.state, kSnmpAnswered);
  EXPECT_EQ(device.request.requestId, 0u);
  ASSERT_EQ(device.rows.size(), 1u);
  EXPECT_EQ(device.rows[0].value.bytes, "fake hub");
  EXPECT_EQ(SnmpSharedSession.lastRequestId, 1001u);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(SnmpLayerTest, NoAnswerSetsTheErrorStateAndWakesTheWaiter) {
  Silence();
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  SnmpSharedSession.responseHandler = TestDispatch;
  PolledRecord& hub = Record();
  ASSERT_EQ(SnmpDeviceRequest(hub.Target(), "secret-community", kSysDescr, kSnmpPduGet), kSnmpSent);
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
  EXPECT_EQ(hub.request.state, kSnmpTransportError);
  EXPECT_EQ(hub.request.requestId, 0u);
  const auto lines = Logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 'N');
  EXPECT_EQ(lines[0].function, "SnmpApiCallback4");
  EXPECT_EQ(lines[0].text, " SNMP Callback Error : (108)[127.0.0.1      ]");
}

TEST_F(SnmpLayerTest, SendersReportTheFailingStep) {
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  const struct {
    const char* name;
    const char* ipText;
    std::string community;
    const char* oid;
    int step;
  } cases[] = {
      {"address text", "127.0.0.256", "public", kSysDescr, kSnmpStepDestination},
      {"empty address text", "", "public", kSysDescr, kSnmpStepDestination},
      {"community too long", "127.0.0.1", std::string(300, 'c'), kSysDescr, kSnmpStepContext},
      {"OID text", "127.0.0.1", "public", "1.3.6.x", kSnmpStepOid},
      {"address before OID", "nowhere", "public", "1.3.6.x", kSnmpStepDestination},
  };
  uint32_t expectedId = SnmpSharedSession.lastRequestId;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PolledRecord& r = Record();
    std::snprintf(r.ipText, sizeof r.ipText, "%s", c.ipText);
    EXPECT_EQ(SnmpDeviceRequest(r.Target(), c.community, c.oid, kSnmpPduGet), c.step);
    EXPECT_EQ(r.request.state, kSnmpNotSent);
    EXPECT_EQ(r.request.requestId, ++expectedId) << "the id is used up all the same";
  }
  SnmpSessionClose();
  PolledRecord& late = Record();
  EXPECT_EQ(SnmpDeviceRequest(late.Target(), "public", kSysDescr, kSnmpPduGet), kSnmpStepSend);
  EXPECT_EQ(late.request.state, kSnmpNotSent);
}

TEST_F(SnmpLayerTest, WalksEndAtTheEndOfTheMibInBothVersions) {
  for (auto version : {platform::SnmpVersion::kV2c, platform::SnmpVersion::kV1}) {
    SCOPED_TRACE(version == platform::SnmpVersion::kV1 ? "v1" : "v2c");
    UseAgent(agent_.Port(), 10, version);
    ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    // The ifDescr column is the last thing the agent holds.
    PolledRecord& hub = Record(kIfDescr);
    EXPECT_EQ(Exchange(hub, "public", kIfDescr, kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
    EXPECT_EQ(hub.request.state, kSnmpAnswered);
    EXPECT_EQ(hub.request.requestId, 0u);
    ASSERT_EQ(hub.rows.size(), 5u);
    EXPECT_EQ(hub.rows[4].value.bytes, "port5");
    SnmpSessionClose();
  }
}

TEST_F(SnmpLayerTest, AMissingObjectIsAnErrorStatusInV2c) {
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback6), 0);
  SnmpSharedSession.responseHandler = TestDispatch;
  PolledRecord& device = Record();
  ASSERT_EQ(SnmpDeviceRequest(device.Target(), "public", "1.3.6.1.2.1.1.9.0", kSnmpPduGet),
            kSnmpSent);
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
  EXPECT_EQ(device.request.state, kSnmpErrorStatus);
}

TEST_F(SnmpLayerTest, ASweepWakesOnceEveryRequestIsAnsweredOrFailed) {
  // Every third request goes unanswered.
  std::atomic<int> seen{0};
  agent_.SetResponder(
      [&seen](FakeSnmpAgent& agent, const platform::SnmpMessage& request, const sockaddr_in& from) {
        if (++seen % 3 != 0) agent.Reply(agent.Answer(request), from);
      });
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback3), 0);
  SnmpSharedSession.responseHandler = SweepDispatch;
  std::vector<PolledRecord*> hubs;
  for (int i = 0; i < 9; ++i) hubs.push_back(&Record());

  // The sender holds one count of its own while it sends, as the sweeps do.
  SnmpSharedSession.completionEvent.Reset();
  SnmpSharedSession.outstandingCount = 1;
  for (PolledRecord* hub : hubs) {
    ++SnmpSharedSession.outstandingCount;
    if (SnmpDeviceRequest(hub->Target(), "hub-secret", kSysDescr, kSnmpPduGet, 20, 1) !=
        kSnmpSent) {
      --SnmpSharedSession.outstandingCount;
    }
  }
  if (--SnmpSharedSession.outstandingCount == 0) SnmpSharedSession.completionEvent.Set();

  ASSERT_EQ(SnmpWaitShared(kSnmpSwitchSweepWaitMs), kSnmpWaitSignalled);
  EXPECT_EQ(SnmpSharedSession.outstandingCount, 0);
  int answered = 0, failed = 0;
  for (PolledRecord* hub : hubs) {
    answered += hub->request.state == kSnmpAnswered;
    failed += hub->request.state == kSnmpTransportError;
  }
  EXPECT_EQ(answered + failed, 9);
  EXPECT_GE(failed, 1);
  for (const auto& line : Logged()) {
    EXPECT_EQ(line.text.find("hub-secret"), std::string::npos);
    EXPECT_NE(line.text.find("[**********]"), std::string::npos) << line.text;
  }
}

// A device without an agent is the common case: its request is marked unsent, and nothing is
// logged for it.
TEST_F(SnmpLayerTest, TheDeviceSweepClearsTheSentMarkOfAFailedRequestAndLogsNothing) {
  Silence();
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback5), 0);
  PolledRecord& device = Record();
  device.probeSentMark = 1;
  SnmpSharedSession.outstandingCount = 1;
  SnmpSharedSession.completionEvent.Reset();
  ASSERT_EQ(SnmpDeviceRequest(device.Target(), "public", kSysDescr, kSnmpPduGet, 20, 0), kSnmpSent);
  ASSERT_EQ(SnmpWaitShared(kSnmpDeviceSweepWaitMs), kSnmpWaitSignalled);
  EXPECT_EQ(device.request.state, kSnmpTransportError);
  EXPECT_EQ(device.probeSentMark, 0);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(SnmpLayerTest, SlotsCountFromTheirOwnRangeAndWakeOnlyThemselves) {
  PolledRecord& first = Record();
  PolledRecord& second = Record(kIfDescr);
  ASSERT_EQ(SnmpSlotOpen(3, first.request, SnmpApiCallback8), 0);
  ASSERT_EQ(SnmpSlotOpen(74, second.request, SnmpApiCallback8), 0);
  second.request.profile.bulk = kBulkRefused;  // walked row by row

  // Both slots ask at once, each on its own thread as the monitors do.
  SnmpExchangeResult walked;
  std::thread other([&] { walked = Exchange(second, "public", kIfDescr, kSnmpPduWalk, 74); });
  EXPECT_EQ(Exchange(first, "public", kSysDescr, kSnmpPduGet, 3).end, SnmpExchangeEnd::kDone);
  other.join();
  EXPECT_EQ(walked.end, SnmpExchangeEnd::kDone);
  std::set<uint32_t> ids;
  for (const auto& datagram : agent_.Received()) {
    platform::SnmpMessage m;
    ASSERT_TRUE(platform::SnmpDecodeMessage(datagram, m));
    ids.insert(m.pdu.requestId);
  }
  EXPECT_EQ(ids.count(3 * 2000 + 1001), 1u);
  for (uint32_t id = 74 * 2000 + 1001; id <= 74 * 2000 + 1006; ++id) EXPECT_EQ(ids.count(id), 1u);
  EXPECT_EQ(first.request.state, kSnmpAnswered);
  EXPECT_EQ(second.rows.size(), 5u);
  EXPECT_EQ(second.request.state, kSnmpAnswered);

  EXPECT_EQ(SnmpSlotOpen(75, first.request, SnmpApiCallback8), 1);
}

// A slot whose event cannot be made (no descriptor left for it) does not keep its session open.
TEST_F(SnmpLayerTest, ASlotWithoutItsEventClosesItsSession) {
  ASSERT_EQ(platform::SnmpStartup(), 0u);  // the reactor's own descriptors exist already
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // Fill the descriptor table but for one: the slot's socket takes it, its event finds none.
  rlimit low = before;
  low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
  ASSERT_FALSE(filler.empty());
  ::close(filler.back());
  filler.pop_back();

  PolledRecord& device = Record();
  const int opened = SnmpSlotOpen(5, device.request, SnmpApiCallback8);

  for (int fd : filler) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_EQ(opened, 3);
  const SnmpExchangeResult result = Exchange(device, "public", kSysDescr, kSnmpPduGet, 5);
  EXPECT_EQ(result.end, SnmpExchangeEnd::kNotSent);
  EXPECT_EQ(result.sendStep, kSnmpStepSend);
  platform::SnmpCleanup();
}

// A record sent a second request without giving up the first: the first one's failure finds an
// id the record no longer holds and changes nothing, wakes nobody.
TEST_F(SnmpLayerTest, AFailureForAnIdTheRecordNoLongerHoldsChangesNothing) {
  Silence();
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback6), 0);
  PolledRecord& device = Record();
  ASSERT_EQ(SnmpDeviceRequest(device.Target(), "public", kSysDescr, kSnmpPduGet, 100, 0),
            kSnmpSent);  // fails after 100 ms
  ASSERT_EQ(SnmpDeviceRequest(device.Target(), "public", kSysDescr, kSnmpPduGet),
            kSnmpSent);  // after 500 ms
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(SnmpSharedSession.completionEvent.IsSet());
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);  // the second one's own failure
  EXPECT_EQ(device.request.state, kSnmpTransportError);
}

TEST_F(SnmpLayerTest, CloseDropsWhatIsInFlight) {
  Silence();
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  SnmpSharedSession.outstandingCount = 13;
  PolledRecord& hub = Record();
  ASSERT_EQ(SnmpDeviceRequest(hub.Target(), "public", kSysDescr, kSnmpPduGet), kSnmpSent);
  SnmpSessionClose();
  std::this_thread::sleep_for(400ms);  // past the request's time-out
  EXPECT_EQ(hub.request.state, kSnmpPending);
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(SnmpSharedSession.lastRequestId, 0u);
  EXPECT_EQ(SnmpSharedSession.outstandingCount, 0);
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitFailed) << "no session, no event";
}

TEST(SnmpValuesTest, MacFromAnOctetStringOfSixBytes) {
  using platform::SnmpBytesValue;
  const struct {
    const char* name;
    platform::SnmpValue value;
    int result;
    bool copied;
  } cases[] = {
      {"ordinary", SnmpBytesValue(SnmpSyntax::kOctetString, std::string("\x02\0\0\x01\x02\x03", 6)),
       1, true},
      {"first four zero",
       SnmpBytesValue(SnmpSyntax::kOctetString, std::string("\0\0\0\0\x12\x34", 6)), 0, true},
      {"first four ones", SnmpBytesValue(SnmpSyntax::kOctetString, "\xFF\xFF\xFF\xFF\x12\x34"), 0,
       true},
      {"five bytes", SnmpBytesValue(SnmpSyntax::kOctetString, "\x02\x01\x02\x03\x04"), 0, false},
      {"not a string", platform::SnmpIntegerValue(6), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, 6> mac{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(SnmpValueToMac(c.value, mac), c.result);
    if (c.copied) {
      EXPECT_EQ(std::string(mac.begin(), mac.end()), c.value.bytes);
    } else {
      EXPECT_EQ(mac[0], 9);
    }
  }
}

TEST(SnmpValuesTest, AddressFromAnOidSuffix) {
  const struct {
    const char* text;
    int result;
    const char* out;
  } cases[] = {
      {".192.168.1.20", 1, "192.168.1.20"},
      {".224.0.0.1", 0, "224.0.0.1"},
      {".0.0.0.0", 0, "0.0.0.0"},
      {".255.255.255.255", 0, "255.255.255.255"},
      {".198.18.0.1.5", 0, "198.18.0.1.5"},
      {".223.255.255.254", 1, "223.255.255.254"},
      {"", 0, ""},
      {".", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::array<char, 16> out;
    out.fill('x');
    EXPECT_EQ(IpTextToAddress(c.text, out), c.result);
    EXPECT_STREQ(out.data(), c.out);
  }
  // A suffix longer than 15 characters is cut, never written past the output.
  std::array<char, 16> out;
  EXPECT_EQ(IpTextToAddress(".100.100.100.100.100", out), 1);
  EXPECT_STREQ(out.data(), "100.100.100.100");
}

}  // namespace
}  // namespace kestrin::testing
