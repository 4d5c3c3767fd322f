// The codec and transport against real agents: snmpsim for every value syntax, snmpd for the
// agent most hubs' firmware resembles.

#include <gtest/gtest.h>

#include "platform/snmp/snmp_oid.h"
#include "tests/support/snmp_agents.h"

namespace kestrin::platform {
namespace {

using testing::SnmpExchange;

constexpr char kSyntaxes[] =
    "1.3.6.1.2.1.1.1.0|4|kestrin test agent\n"
    "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.8072.3.2.10\n"
    "1.3.6.1.2.1.1.3.0|67|4294967295\n"
    "1.3.6.1.4.1.99999.1.0|2|-2147483648\n"
    "1.3.6.1.4.1.99999.2.0|2|2147483647\n"
    "1.3.6.1.4.1.99999.3.0|65|4294967295\n"
    "1.3.6.1.4.1.99999.4.0|66|0\n"
    "1.3.6.1.4.1.99999.5.0|70|18446744073709551615\n"
    "1.3.6.1.4.1.99999.6.0|64|198.18.0.1\n"
    "1.3.6.1.4.1.99999.7.0|4x|00ff8081\n"
    "1.3.6.1.4.1.99999.8.0|68x|9f7801\n"
    "1.3.6.1.4.1.99999.9.4294967295.128|2|1\n";

class SnmpsimPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    agent_ = std::make_unique<testing::SnmpsimAgent>(
        std::map<std::string, std::string>{{"syntaxes", kSyntaxes}});
  }
  static void TearDownTestSuite() { agent_.reset(); }
  void SetUp() override { ASSERT_TRUE(agent_->Running()) << agent_->Log(); }

  static std::optional<SnmpMessage> Ask(SnmpVersion version, SnmpPduType type,
                                        const std::string& oid) {
    return SnmpExchange(agent_->Endpoint(), version, "syntaxes", type, oid, 3000);
  }

  static std::unique_ptr<testing::SnmpsimAgent> agent_;
};

std::unique_ptr<testing::SnmpsimAgent> SnmpsimPeerTest::agent_;

TEST_F(SnmpsimPeerTest, EverySyntaxDecodesAsTheAgentMeantIt) {
  SnmpOid sysObjectId;
  ASSERT_TRUE(SnmpOidFromText("1.3.6.1.4.1.8072.3.2.10", sysObjectId));
  const struct {
    const char* oid;
    SnmpValue value;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", SnmpBytesValue(SnmpSyntax::kOctetString, "kestrin test agent")},
      {"1.3.6.1.2.1.1.2.0", SnmpOidValue(sysObjectId)},
      {"1.3.6.1.2.1.1.3.0", SnmpNumberValue(SnmpSyntax::kTimeTicks, 4294967295u)},
      {"1.3.6.1.4.1.99999.1.0", SnmpIntegerValue(INT32_MIN)},
      {"1.3.6.1.4.1.99999.2.0", SnmpIntegerValue(INT32_MAX)},
      {"1.3.6.1.4.1.99999.3.0", SnmpNumberValue(SnmpSyntax::kCounter32, 4294967295u)},
      {"1.3.6.1.4.1.99999.4.0", SnmpNumberValue(SnmpSyntax::kGauge32, 0)},
      {"1.3.6.1.4.1.99999.5.0", SnmpNumberValue(SnmpSyntax::kCounter64, UINT64_MAX)},
      {"1.3.6.1.4.1.99999.6.0",
       SnmpBytesValue(SnmpSyntax::kIpAddress, std::string("\xC6\x12\x00\x01", 4))},
      {"1.3.6.1.4.1.99999.7.0",
       SnmpBytesValue(SnmpSyntax::kOctetString, std::string("\x00\xFF\x80\x81", 4))},
      {"1.3.6.1.4.1.99999.8.0", SnmpBytesValue(SnmpSyntax::kOpaque, "\x9F\x78\x01")},
      {"1.3.6.1.4.1.99999.9.4294967295.128", SnmpIntegerValue(1)},
  };
  for (const auto& c : cases) {
    for (SnmpVersion version : {SnmpVersion::kV1, SnmpVersion::kV2c}) {
      SCOPED_TRACE(std::string(c.oid) + (version == SnmpVersion::kV1 ? " v1" : " v2c"));
      if (version == SnmpVersion::kV1 && c.value.syntax == SnmpSyntax::kCounter64) continue;
      const auto answer = Ask(version, SnmpPduType::kGet, c.oid);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->pdu.errorStatus, 0);
      ASSERT_EQ(answer->pdu.varbinds.size(), 1u);
      EXPECT_EQ(SnmpOidToText(answer->pdu.varbinds[0].name), c.oid);
      EXPECT_TRUE(SnmpValueEqual(answer->pdu.varbinds[0].value, c.value));
    }
  }
}

TEST_F(SnmpsimPeerTest, MissingObjectsAndTheEndOfTheMibPerVersion) {
  auto v2Get = Ask(SnmpVersion::kV2c, SnmpPduType::kGet, "1.3.6.1.4.1.99999.1.1");
  ASSERT_TRUE(v2Get);
  EXPECT_EQ(v2Get->pdu.errorStatus, 0);
  const SnmpSyntax missing = v2Get->pdu.varbinds.at(0).value.syntax;
  EXPECT_TRUE(missing == SnmpSyntax::kNoSuchInstance || missing == SnmpSyntax::kNoSuchObject);

  auto v1Get = Ask(SnmpVersion::kV1, SnmpPduType::kGet, "1.3.6.1.4.1.99999.1.1");
  ASSERT_TRUE(v1Get);
  EXPECT_EQ(v1Get->pdu.errorStatus, kSnmpNoSuchName);
  EXPECT_EQ(v1Get->pdu.errorIndex, 1);

  auto v2End = Ask(SnmpVersion::kV2c, SnmpPduType::kGetNext, "1.3.6.1.4.1.99999.9.4294967295.128");
  ASSERT_TRUE(v2End);
  EXPECT_EQ(v2End->pdu.varbinds.at(0).value.syntax, SnmpSyntax::kEndOfMibView);

  auto v1End = Ask(SnmpVersion::kV1, SnmpPduType::kGetNext, "1.3.6.1.4.1.99999.9.4294967295.128");
  ASSERT_TRUE(v1End);
  EXPECT_EQ(v1End->pdu.errorStatus, kSnmpNoSuchName);
}

TEST(SnmpdPeerTest, AnswersBothVersionsAndIgnoresAnotherCommunity) {
  testing::SnmpdAgent agent("rocommunity kestrin-ro 127.0.0.1\nsysDescr kestrin snmpd peer",
                            "kestrin-ro");
  ASSERT_TRUE(agent.Running()) << agent.Log();
  for (SnmpVersion version : {SnmpVersion::kV1, SnmpVersion::kV2c}) {
    const auto get = SnmpExchange(agent.Endpoint(), version, "kestrin-ro", SnmpPduType::kGet,
                                  "1.3.6.1.2.1.1.1.0", 3000);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->pdu.varbinds.at(0).value.bytes, "kestrin snmpd peer");
    const auto next = SnmpExchange(agent.Endpoint(), version, "kestrin-ro", SnmpPduType::kGetNext,
                                   "1.3.6.1.2.1.1", 3000);
    ASSERT_TRUE(next);
    EXPECT_EQ(SnmpOidToText(next->pdu.varbinds.at(0).name), "1.3.6.1.2.1.1.1.0");
  }
  EXPECT_FALSE(SnmpExchange(agent.Endpoint(), SnmpVersion::kV2c, "not-this-one", SnmpPduType::kGet,
                            "1.3.6.1.2.1.1.1.0", 300));
}

}  // namespace
}  // namespace kestrin::platform
