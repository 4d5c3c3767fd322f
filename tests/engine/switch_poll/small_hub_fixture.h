#pragma once
// The hub poll's tests against one agent double that serves the small hub; a stop a test asked
// for is taken back after it.

#include "engine/core/state.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/engine/switch_poll/switch_peer_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {

class SmallHubFixture : public SwitchPeerFixture {
 protected:
  void SetUp() override {
    Begin(agent_.Port(), 10);
    LoadSnmprec(agent_, HubSnmprec(SmallHub()));
  }
  void TearDown() override {
    SearchAbort = 0;
    SwitchPeerFixture::TearDown();
  }

  FakeSnmpAgent agent_;
};

}  // namespace kestrin::testing
