// The SET's own checks and what it puts on the wire, against the in-process agent.

#include "common/snmp_set_integer.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/snmp/snmp_codec.h"
#include "platform/win_error.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin {
namespace {

using platform::GetLastError;
using platform::SnmpMessage;
using testing::FakeSnmpAgent;

constexpr char kAdminStatus5[] = ".1.3.6.1.2.1.2.2.1.7.5";

std::vector<SnmpMessage> Decoded(FakeSnmpAgent& agent) {
  std::vector<SnmpMessage> out;
  for (const auto& datagram : agent.Received()) {
    SnmpMessage m;
    EXPECT_TRUE(platform::SnmpDecodeMessage(datagram, m));
    out.push_back(m);
  }
  return out;
}

TEST(SnmpSetIntegerTest, RefusesWhatItCannotSend) {
  const SnmpSetRequest ok{"127.0.0.1", "kestrin-rw", 2, 9};
  // A well-formed OID of 267 characters: longer than the 259 the SET takes.
  std::string tooLong = "1.3";
  for (int i = 0; i < 24; ++i) tooLong += ".4294967295";
  const struct {
    const char* name;
    const char* oid;
    SnmpSetRequest request;
    uint32_t result;
  } cases[] = {
      {"no OID", nullptr, ok, kSnmpSetOidNotConverted},
      {"OID text", ".1.3.6.x", ok, kSnmpSetOidNotConverted},
      {"OID text of 267 characters", tooLong.c_str(), ok, kSnmpSetOidNotConverted},
      {"agent address", kAdminStatus5, {"hub.example", "c", 2, 9}, kSnmpSetAgentNotOpened},
      {"community",
       kAdminStatus5,
       {"127.0.0.1", std::string(300, 'c'), 2, 9},
       kSnmpSetAgentNotOpened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SnmpSetInteger(c.oid, c.request), c.result);
    EXPECT_EQ(GetLastError(), platform::kErrorInvalidParameter);
  }
}

TEST(SnmpSetIntegerTest, SpeaksV1AndClearsTheTopBitOfTheValue) {
  FakeSnmpAgent agent;
  agent.SetObject(kAdminStatus5, platform::SnmpIntegerValue(1));
  const int32_t value = static_cast<int32_t>(0x80000002u);
  EXPECT_EQ(SnmpSetInteger(kAdminStatus5, {"127.0.0.1", "kestrin-rw", value, agent.Port()}),
            kSnmpSetDone);
  const auto sent = Decoded(agent);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].version, platform::SnmpVersion::kV1);
  EXPECT_EQ(sent[0].pdu.type, platform::SnmpPduType::kGet);
  EXPECT_EQ(sent[1].pdu.type, platform::SnmpPduType::kSet);
  EXPECT_EQ(sent[1].community, "kestrin-rw");
  ASSERT_EQ(sent[1].pdu.varbinds.size(), 1u);
  EXPECT_EQ(sent[1].pdu.varbinds[0].value.integer, 2);
}

TEST(SnmpSetIntegerTest, AnAgentThatNeverAnswersGives6AfterTheRetries) {
  FakeSnmpAgent agent;
  agent.SetResponder([](FakeSnmpAgent&, const SnmpMessage&, const sockaddr_in&) {});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SnmpSetInteger(kAdminStatus5, {"127.0.0.1", "kestrin-rw", 2, agent.Port()}),
            kSnmpSetGetFailed);
  EXPECT_EQ(GetLastError(), platform::kErrorTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
  const auto received = agent.Received();
  ASSERT_EQ(received.size(), 4u);  // one try and three retries of the same GET
  for (const auto& datagram : received) EXPECT_EQ(datagram, received[0]);
}

// A GET of several objects takes values only from an answer that holds each of them, in the order
// asked, as an INTEGER: an agent that drops one, swaps them or answers another object gives none.
TEST(SnmpSetIntegerTest, SeveralObjectsAreTakenOnlyFromAnAnswerThatHoldsThemAll) {
  constexpr char kOperStatus5[] = ".1.3.6.1.2.1.2.2.1.8.5";
  const char* const asked[] = {kAdminStatus5, kOperStatus5};
  const struct {
    const char* name;
    std::function<void(std::vector<platform::SnmpVarBind>&)> forge;
    uint32_t result;
  } cases[] = {
      {"as asked", [](auto&) {}, kSnmpSetDone},
      {"one left out", [](auto& vbs) { vbs.pop_back(); }, kSnmpSetNotInteger},
      {"swapped", [](auto& vbs) { std::swap(vbs[0], vbs[1]); }, kSnmpSetNotInteger},
      {"another object", [](auto& vbs) { vbs[1].name.back() = 6; }, kSnmpSetNotInteger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSnmpAgent agent;
    agent.SetObject(kAdminStatus5, platform::SnmpIntegerValue(2));
    agent.SetObject(kOperStatus5, platform::SnmpIntegerValue(1));
    agent.SetResponder([&](FakeSnmpAgent& a, const SnmpMessage& request, const sockaddr_in& from) {
      SnmpMessage answer = a.Answer(request);
      c.forge(answer.pdu.varbinds);
      a.Reply(answer, from);
    });
    int32_t values[2] = {-1, -1};
    EXPECT_EQ(SnmpGetIntegers(asked, {"127.0.0.1", "kestrin-ro", 0, agent.Port()}, values),
              c.result);
    if (c.result == kSnmpSetDone) {
      EXPECT_EQ(values[0], 2);
      EXPECT_EQ(values[1], 1);
    }
    const auto sent = Decoded(agent);
    ASSERT_EQ(sent.size(), 1u);  // one request for both
    EXPECT_EQ(sent[0].pdu.varbinds.size(), 2u);
  }
  int32_t none[1] = {};
  EXPECT_EQ(SnmpGetIntegers({}, {"127.0.0.1", "kestrin-ro", 0, 9}, none), kSnmpSetOidNotConverted);
}

}  // namespace
}  // namespace kestrin
