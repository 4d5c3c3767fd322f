// A hub's poll cut short by a request that could not be sent: the engine's address on the link to
// the hub goes away while the poll runs (an interface taken down, an address changed), so its
// next request fails at the socket. Such a poll did not finish, and changes none of the hub's
// files, as a poll stopped or left by its agent does. The hub is the agent double, listening on
// the lab switch's management address; the engine asks from its own namespace.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/switch_poll/switch_oids.h"
#include "tests/engine/switch_poll/hub_search_fixture.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/lab/lab_fixture.h"
#include "tests/lab/lab_process.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using platform::SnmpMessage;

class SwitchPollUnsentLabTest : public HubSearchFixture {
 protected:
  void SetUp() override {
    const std::string skip = lab::LabSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const std::string problem = lab::LabSetupProblem();
    ASSERT_TRUE(problem.empty()) << problem;
    HubSearchFixture::SetUp();
  }
};

TEST_F(SwitchPollUnsentLabTest, APollCutByARequestThatCouldNotBeSentLeavesEveryFileOfTheHub) {
  lab::LabSpec spec;
  spec.switches.resize(1);
  spec.switches[0].snmp = std::nullopt;
  spec.teachSwitches = false;
  lab::Lab lab(spec);
  const lab::LabSwitch& sw = lab.Switches()[0];
  const char* address = sw.address.c_str();
  const std::vector<std::string> engineAddress = {
      sw.engineAddress + "/" + std::to_string(sw.prefixLength), "dev", sw.engineInterface};

  std::unique_ptr<FakeSnmpAgent> agent;
  std::string error;
  ASSERT_TRUE(lab::RunInNamespace(
      sw.namespaceName, [&] { agent = std::make_unique<FakeSnmpAgent>(address); }, &error))
      << error;
  Begin(agent->Port(), 10);
  LoadSnmprec(*agent, HubSnmprec(SmallHub()));
  PolledHub(1, address);
  lab.RunInEngine([&] { SearchOfTheHub(1000); });
  const auto complete = SearchFiles(address);
  for (const auto& [name, bytes] : complete) ASSERT_FALSE(bytes.empty()) << name;
  // States a later poll would read differently.
  for (uint32_t i = 101; i <= 104; ++i) {
    agent->SetObject(std::string(oid::kIfOperStatus) + "." + std::to_string(i),
                     platform::SnmpIntegerValue(2));
  }

  for (const char* step : {oid::kIfIndex, oid::kIfInErrors, oid::kFdbPort}) {
    SCOPED_TRACE(std::string("address gone at ") + step);
    logged_.clear();
    std::atomic<bool> gone{false};
    {
      const ScopedResponder answering(
          *agent, [&](FakeSnmpAgent& a, const SnmpMessage& request, const sockaddr_in& from) {
            if (Under(request, step) && !gone.exchange(true)) {
              std::vector<std::string> del = {"ip", "addr", "del"};
              del.insert(del.end(), engineAddress.begin(), engineAddress.end());
              EXPECT_EQ(lab.Run(lab.EngineNamespace(), del).exitCode, 0);
            }
            if (!gone) a.Reply(a.Answer(request), from);
          });
      lab.RunInEngine([&] { SearchOfTheHub(2000); });
    }
    EXPECT_TRUE(gone.load()) << "the step was not asked";
    EXPECT_EQ(SearchFiles(address), complete);
    EXPECT_EQ(LoggedWith(" SNMP request not sent:[" + sw.address).size(), 1u);
    const auto noPort = LoggedWith("no port");
    ASSERT_EQ(noPort.size(), 1u);
    EXPECT_NE(noPort[0].find("a request could not be sent"), std::string::npos) << noPort[0];
    std::vector<std::string> add = {"ip", "addr", "add"};
    add.insert(add.end(), engineAddress.begin(), engineAddress.end());
    ASSERT_EQ(lab.Run(lab.EngineNamespace(), add).exitCode, 0);
  }
}

}  // namespace
}  // namespace kestrin::testing
