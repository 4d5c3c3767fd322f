// The SET's own checks and what it puts on the wire, against the in-process agent.

#include "common/snmp_set_integer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrin
