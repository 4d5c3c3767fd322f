// The log's naming of the probes' missing rights and of a search's lost phases.
#include <gtest/gtest.h>

#include "common/probe_faults.h"
#include "engine/core/search_counters.h"
#include "engine/probes/probe_rights.h"

namespace kestrin {
namespace {

TEST(BitNamesTest, SetBitsAreNamedInTableOrder) {
  const struct {
    uint32_t phases;
    std::u16string names;
  } cases[] = {
      {0, u""},
      {kPhaseNetbios, u" NetBIOS (the socket could not be opened, or the network was down)"},
      {kPhaseHostResources | kPhaseHubPoll,
       u" hub poll (the SNMP session could not be opened), host resources (the SNMP session "
       u"could not be opened)"},
      {0x80, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phases);
    EXPECT_EQ(SearchPhaseFailureNames(c.phases), c.names);
  }
  EXPECT_EQ(ProbeRightsNames(kRightArpFlush | kRightIcmpEcho),
            u" ICMP echo (no ping socket for this group and no raw socket: needs root or "
            u"CAP_NET_RAW), ARP cache flush (needs root or CAP_NET_ADMIN)");
}

}  // namespace
}  // namespace kestrin
