#include "engine/switch_poll/switch_poll_sequence.h"

#include <cstdio>
#include <string>

#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_health.h"
#include "engine/switch_poll/switch_interface_merge.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_step.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_queries.h"
#include "engine/switch_poll/switch_vendor.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace {

using detail::OidOf;

// Steps 1 to 5: the bridge and its ports; a failure ends the sequence unless the query costs
// only its own table.
constexpr uint32_t kBridgeSteps[] = {
    kQueryBridgeAddress, kQueryAtPhysAddress,   kQueryAtIfIndex,
    kQueryBasePort,      kQueryBasePortIfIndex,
};

// Steps 14 to 17: the route, the forwarding database of either MIB and the ARP table. Many
// switches keep their forwarding database only in the Q-BRIDGE MIB, some a few MACs more there:
// its walk adds what BRIDGE-MIB's lacks, and an agent without it does not end the poll.
constexpr uint32_t kTableSteps[] = {
    kQueryRouteNextHop, kQueryFdbAddress, kQueryFdbPort, kQueryQBridgeFdbPort, kQueryNetToMedia,
};

// The per-port columns run in code order from ifDescr: the descriptive ones, then the counters.
constexpr uint32_t kLastDescriptiveColumn = kQueryIfOperStatus;
constexpr uint32_t kLastPortColumn = kQueryOutErrors;

// Step 11: the 64-bit octet counters when the agent answers them for the first interface. True
// when the poll reads them.
bool WideCounters(SwitchPollStep& ask, const SwitchEntry& hub) {
  const auto records = HubInterfaces();
  bool wide = false;
  // SNMPv1 has no 64-bit counters.
  const bool v1 = SwitchRequests[static_cast<size_t>(PollHub.switchIndex)].profile.v1Only;
  if (hub.collectTraffic != 0 && !records.empty() && !v1) {
    PollHub.wideCounters = false;
    const std::string probe =
        std::string(oid::kIfHCInOctets) + "." + std::to_string(records[0].ifIndex);
    wide = ask.Ask(kQueryWideCounters, probe).Answered() && PollHub.wideCounters;
  }
  return wide;
}

// Step 12: every column walked for the interfaces' rows (a row of an interface the hub keeps no
// record for is dropped). The first failure is the sequence's result unless a later step fails;
// it ends no column (an agent that stopped answering ends the poll itself).
uint32_t AskPortColumns(SwitchPollStep& ask, const SwitchEntry& hub, bool wide) {
  if (HubInterfaces().empty()) return 0;
  const uint32_t last = hub.collectTraffic != 0 ? kLastPortColumn : kLastDescriptiveColumn;
  uint32_t result = 0;
  for (uint32_t code = kQueryIfDescr; code <= last && ask.BudgetSpent() == kBudgetLeft; ++code) {
    uint32_t cause = 0;
    if (code == kQueryInOctets) {
      cause = ask.Ask(code, wide ? oid::kIfHCInOctets : oid::kIfInOctets).cause;
    } else if (code == kQueryOutOctets) {
      cause = ask.Ask(code, wide ? oid::kIfHCOutOctets : oid::kIfOutOctets).cause;
    } else {
      cause = ask(code).cause;
    }
    if (cause != 0 && result == 0) result = SwitchQueryOf(code).errorBase + cause;
  }
  return result;
}

// A port faster than ifSpeed can tell (10 Gb/s reads 4,294,967,295) takes its speed from
// ifHighSpeed, walked only when the hub has such a port; an agent without it keeps the
// saturated value.
void AskHighSpeeds(SwitchPollStep& ask) {
  for (const InterfaceRecord& record : HubInterfaces()) {
    if (record.ifSpeed == kSaturatedSpeed) {
      ask(kQueryIfHighSpeed);
      return;
    }
  }
}

// Step 18, Cisco hubs: the forwarding database of every VLAN, each read in the community of its
// logical entity.
uint32_t AskVlanTables(SwitchPollStep& ask, std::string_view community, uint32_t& result) {
  SwitchPollTables& t = PollTables;
  uint32_t cause = ask(kQueryCommunities).cause;
  if (cause != 0) return SwitchQueryOf(kQueryCommunities).errorBase + cause;
  if (t.communities.empty()) {
    cause = ask(kQueryContextNames).cause;
    if (cause != 0) return SwitchQueryOf(kQueryContextNames).errorBase + cause;
  }
  if (t.communities.empty()) CommunityAppend(community);

  for (const uint32_t code : {kQueryVlanBasePortIfIndex, kQueryVlanFdbPort}) {
    for (const std::string_view vlan : t.communities) {
      cause = ask(code, vlan).cause;
      if (cause != 0) {
        result = SwitchQueryOf(code).errorBase + cause;
        break;
      }
    }
  }
  cause = ask(kQueryVlanNetToMedia).cause;
  return cause != 0 ? SwitchQueryOf(kQueryVlanNetToMedia).errorBase + cause : 0;
}

// Steps 6 to 9: the interface count, the interfaces and their names; one walk of the interface
// column gives both the bridge-port rows and the interface records. An agent without ifNumber
// is counted by its interface walk; one without the ifIndex column is walked by the first
// column of the interface table it has. A failure that is not a missing object ends the
// sequence; `result` keeps the missing ifNumber's error.
uint32_t AskInterfaces(SwitchPollStep& ask, SwitchEntry& hub, uint32_t& result) {
  const uint32_t ifNumberBase = SwitchQueryOf(kQueryIfNumber).errorBase;
  uint32_t cause = ask(kQueryIfNumber).cause;
  if (cause == kStepErrorStatus) {
    result = ifNumberBase + cause;
    SwitchInterfacesUncounted(hub);
  } else if (cause != 0) {
    return ifNumberBase + cause;
  }
  // The interface column is ifIndex until the agent is found to lack it.
  const uint32_t ifIndexBase = SwitchQueryOf(kQueryIfIndexRows).errorBase;
  cause = ask.Ask(kQueryIfIndexRows, oid::kIfIndex).cause;
  if (cause != 0) return ifIndexBase + cause;
  if (PollHub.interfaceRows == 0 && ask(kQueryInterfaceColumn).Answered() &&
      PollHub.interfaceColumn != OidOf(oid::kIfIndex)) {
    cause = ask.Ask(kQueryIfIndexRows, platform::SnmpOidToText(PollHub.interfaceColumn)).cause;
    if (cause != 0) return ifIndexBase + cause;
  }
  cause = ask(kQueryIfName).cause;
  if (cause != 0) return SwitchQueryOf(kQueryIfName).errorBase + cause;
  SwitchInterfacesCount(hub);
  return 0;
}

// Where a request could not be sent, the log says which step's error that gave.
void LogSendFailure(const SwitchEntry& hub, uint32_t result, uint32_t error) {
  char text[96];
  std::snprintf(text, sizeof text, " SNMP request not sent:[%-15s]", hub.addressText);
  SnmpLogNumbered('N', result, error, "SwitchPollSequence", text);
}

// Whether the poll goes on after a step that failed with `cause`: only past a step that costs
// only its own table, or a forwarding walk (the next source of the same facts follows it), and
// only while the poll's budget lasts.
bool GoesOn(const SwitchPollStep& ask, const SwitchQuery& query, uint32_t cause) {
  return (query.tableOnly || query.forwarding) && ask.BudgetSpent() == kBudgetLeft &&
         cause != kStepWaitFailed;
}

uint32_t PollSteps(SwitchPollStep& ask, SwitchEntry& hub, std::string_view community) {
  uint32_t result = 0;
  for (const uint32_t code : kBridgeSteps) {
    const SwitchQuery& step = SwitchQueryOf(code);
    const uint32_t cause = ask(code).cause;
    if (cause == 0) continue;
    if (!GoesOn(ask, step, cause)) return step.errorBase + cause;
    result = step.errorBase + cause;
  }
  if (const uint32_t failed = AskInterfaces(ask, hub, result); failed != 0) return failed;
  SwitchInterfacesMerge();

  const bool wide = WideCounters(ask, hub);
  if (const uint32_t failed = AskPortColumns(ask, hub, wide); failed != 0) {
    result = failed;
  }
  AskHighSpeeds(ask);

  if (ask(kQueryRmonGateway).cause == kStepWaitFailed) {
    return SwitchQueryOf(kQueryRmonGateway).errorBase;
  }
  bool forwardingSkipped = false;
  for (const uint32_t code : kTableSteps) {
    const SwitchQuery& step = SwitchQueryOf(code);
    if (code == kQueryFdbAddress) {
      PollHub.forwardingAsked = true;
      // The search's forwarding table was full before this hub: its walks could store nothing.
      // (A hub whose own walk fills it still walks its ports.)
      forwardingSkipped = PollTables.forwarding.size() >= kForwardingCapacity;
      if (forwardingSkipped) PollHub.forwardingFull = true;
    }
    if (forwardingSkipped && step.forwarding) continue;
    const StepOutcome outcome = ask(code);
    const uint32_t cause = outcome.cause;
    if (cause == 0) continue;
    // Q-BRIDGE's walk only adds to BRIDGE-MIB's, and follows it whatever became of it: a walk of
    // BRIDGE-MIB that failed partway leaves Q-BRIDGE to tie the rest of the MACs to ports.
    const bool qBridge = code == kQueryQBridgeFdbPort;
    if (step.forwarding && !qBridge && PollHub.forwardingFailure == 0) {
      PollHub.forwardingFailure = step.errorBase + cause;
    }
    // The MACs that BRIDGE-MIB's port walk went past without a port are gone from the hub's
    // table; only those past where it stopped may keep a stored port.
    if (code == kQueryFdbPort) {
      PollHub.portWalkFailed = true;
      PollHub.portWalkStoppedAt = outcome.stoppedAt;
    }
    if (!qBridge && !GoesOn(ask, step, cause)) return step.errorBase + cause;
    result = step.errorBase + cause;
  }
  if (hub.vendorCode == kVendorCisco) {
    if (const uint32_t failed = AskVlanTables(ask, community, result); failed != 0) return failed;
  }
  SwitchHealthPoll(ask, hub);
  return result;
}

}  // namespace

uint32_t SwitchPollSequence(int switchIndex, std::string_view community) {
  SwitchEntry& hub = SwitchTable[static_cast<size_t>(switchIndex)];
  SwitchPollStep ask(switchIndex, community);
  const uint32_t result = PollSteps(ask, hub, community);
  PollHub.sendFailed = ask.SendFailed();
  if (PollHub.sendFailed) LogSendFailure(hub, result, ask.SendError());
  PollHub.budgetSpent = ask.BudgetSpent();
  SnmpLogPollEnd("SwitchPollSequence", hub.addressText, PollHub.budgetSpent,
                 kSwitchPollRequestBudget, kSwitchPollTimeBudgetMs, result);
  return result;
}

}  // namespace kestrin
