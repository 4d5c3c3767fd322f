// The SET against net-snmp's snmpd, with a writable object in place of a hub port's status.

#include <gtest/gtest.h>

#include "common/snmp_set_integer.h"
#include "platform/win_error.h"
#include "tests/support/snmp_agents.h"

namespace kestrin {
namespace {

constexpr char kPortStatus[] = ".1.3.6.1.2.1.2.2.1.7.4242";

class SnmpSetIntegerPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    snmpd_ = std::make_unique<testing::SnmpdAgent>(
        "rwcommunity kestrin-rw 127.0.0.1\n"
        "rocommunity kestrin-ro 127.0.0.1\n"
        "override -rw .1.3.6.1.2.1.2.2.1.7.4242 integer 1\n"
        "override .1.3.6.1.2.1.2.2.1.8.4242 integer 2\n"
        "override .1.3.6.1.2.1.2.2.1.2.4242 octet_str \"port 4242\"",
        "kestrin-ro");
  }
  static void TearDownTestSuite() { snmpd_.reset(); }
  void SetUp() override { ASSERT_TRUE(snmpd_->Running()) << snmpd_->Log(); }

  static uint32_t Set(const char* oid, int32_t value, const char* community = "kestrin-rw") {
    return SnmpSetInteger(oid, {"127.0.0.1", community, value, snmpd_->Port()});
  }
  static int64_t Read(const char* oid) {
    const auto answer = testing::SnmpExchange(snmpd_->Endpoint(), platform::SnmpVersion::kV1,
                                              "kestrin-ro", platform::SnmpPduType::kGet, oid);
    return answer ? answer->pdu.varbinds.at(0).value.integer : -1;
  }

  static std::unique_ptr<testing::SnmpdAgent> snmpd_;
};

std::unique_ptr<testing::SnmpdAgent> SnmpSetIntegerPeerTest::snmpd_;

TEST_F(SnmpSetIntegerPeerTest, SetsThePortAndZeroChangesNothing) {
  ASSERT_EQ(Set(kPortStatus, 2), kSnmpSetDone);
  EXPECT_EQ(Read(kPortStatus), 2);
  EXPECT_EQ(Set(kPortStatus, 0), kSnmpSetNotInteger);
  EXPECT_EQ(platform::GetLastError(), 0u);
  EXPECT_EQ(Read(kPortStatus), 2);
  ASSERT_EQ(Set(kPortStatus, 1), kSnmpSetDone);
  EXPECT_EQ(Read(kPortStatus), 1);
}

TEST_F(SnmpSetIntegerPeerTest, ReportsTheStepThatFailed) {
  const struct {
    const char* name;
    const char* oid;
    const char* community;
    uint32_t result;
    uint32_t lastError;
  } cases[] = {
      {"an OCTET STRING object", ".1.3.6.1.2.1.2.2.1.2.4242", "kestrin-rw", kSnmpSetNotInteger, 0},
      {"an object the agent does not know", ".1.3.6.1.4.1.99999.1.0", "kestrin-rw",
       kSnmpSetGetErrorStatus, 2},
      {"a community that may only read", kPortStatus, "kestrin-ro", kSnmpSetErrorStatus, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Set(c.oid, 2, c.community), c.result);
    EXPECT_EQ(platform::GetLastError(), c.lastError);
  }
  EXPECT_EQ(Read(kPortStatus), 1);
}

// The GET alone, as the port map reads a port again whose SET went unanswered.
TEST_F(SnmpSetIntegerPeerTest, GetReadsTheIntegerAndChangesNothing) {
  ASSERT_EQ(Set(kPortStatus, 2), kSnmpSetDone);
  int32_t value = 0;
  EXPECT_EQ(SnmpGetInteger(kPortStatus, {"127.0.0.1", "kestrin-rw", 0, snmpd_->Port()}, &value),
            kSnmpSetDone);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(SnmpGetInteger(".1.3.6.1.2.1.2.2.1.2.4242",
                           {"127.0.0.1", "kestrin-rw", 0, snmpd_->Port()}, &value),
            kSnmpSetNotInteger);
  ASSERT_EQ(Set(kPortStatus, 1), kSnmpSetDone);
  EXPECT_EQ(Read(kPortStatus), 1);
}

// A port's two states in one GET, in the order asked; one object that is not an INTEGER spoils
// the read.
TEST_F(SnmpSetIntegerPeerTest, GetReadsSeveralIntegersInOneRequest) {
  const SnmpSetRequest agent{"127.0.0.1", "kestrin-ro", 0, snmpd_->Port()};
  const char* const states[] = {".1.3.6.1.2.1.2.2.1.8.4242", kPortStatus};
  int32_t values[2] = {};
  EXPECT_EQ(SnmpGetIntegers(states, agent, values), kSnmpSetDone);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(values[1], 1);
  const char* const mixed[] = {kPortStatus, ".1.3.6.1.2.1.2.2.1.2.4242"};
  EXPECT_EQ(SnmpGetIntegers(mixed, agent, values), kSnmpSetNotInteger);
}

}  // namespace
}  // namespace kestrin
