#include "engine/snmp/switch_poll_sequence.h"

#include <cstdio>
#include <string>

#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/switch_discovery.h"
#include "engine/snmp/switch_health.h"
#include "engine/snmp/switch_interface_merge.h"
#include "engine/snmp/switch_oids.h"
#include "engine/snmp/switch_parsers.h"
#include "engine/snmp/switch_poll_step.h"
#include "engine/snmp/switch_poll_tables.h"
#include "engine/snmp/switch_vendor.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin {
namespace {

using detail::OidOf;

struct FirstStep {
  uint32_t code;
  const char* oid;
  uint32_t pduType;
  uint32_t waitMs;
  uint32_t base;
};

// Steps 1 to 5: the bridge and its ports; a failure ends the sequence.
constexpr FirstStep kBridgeSteps[] = {
    {kQueryBridgeAddress, oid::kBridgeAddress, kSnmpPduGetNext, kSnmpWalkWaitMs, 100},
    {kQueryAtPhysAddress, oid::kAtPhysAddress, kSnmpPduWalk, kSnmpWalkWaitMs, 110},
    {kQueryAtIfIndex, oid::kAtIfIndex, kSnmpPduWalk, kSnmpWalkWaitMs, 120},
    {kQueryBasePort, oid::kBasePort, kSnmpPduWalk, kSnmpWalkWaitMs, 130},
    {kQueryBasePortIfIndex, oid::kBasePortIfIndex, kSnmpPduWalk, kSnmpWalkWaitMs, 140},
};

constexpr uint32_t kIfNumberBase = 150;
constexpr uint32_t kIfIndexBase = 160;
constexpr uint32_t kIfNameBase = 170;

// Steps 14 to 17: the route, the forwarding database of either MIB and the ARP table.
constexpr FirstStep kTableSteps[] = {
    {kQueryRouteNextHop, oid::kIpRouteNextHop, kSnmpPduWalk, kSnmpWalkWaitMs, 190},
    {kQueryFdbAddress, oid::kFdbAddress, kSnmpPduWalk, kSnmpWalkWaitMs, 200},
    {kQueryFdbPort, oid::kFdbPort, kSnmpPduWalk, kSnmpWalkWaitMs, 210},
    {kQueryQBridgeFdbPort, oid::kQBridgeFdbPort, kSnmpPduWalk, kSnmpWalkWaitMs, 230},
    {kQueryNetToMedia, oid::kIpNetToMediaPhysAddress, kSnmpPduWalk, kSnmpWalkWaitMs, 220},
};
// Many switches keep their forwarding database only in the Q-BRIDGE MIB, some a few MACs more
// there: its walk adds what BRIDGE-MIB's lacks, and an agent without it does not end the poll.
constexpr uint32_t kQBridgeBase = 230;

// Steps whose failure costs only their own table: the address-translation table, the route to the
// default gateway and the ARP table. An agent that errs on them (a v1 agent whose route table
// starts with an empty value) still gives its forwarding table; a failure is the poll's result
// unless a later step fails.
bool TableOnly(uint32_t base) { return base == 110 || base == 120 || base == 190 || base == 220; }

constexpr int kDescriptiveColumns = 7;
constexpr int kInOctetsColumn = 7;
constexpr int kOutOctetsColumn = 13;

// The per-port columns in the order they are asked; the octet columns are the sequence's choice.
constexpr const char* kPortColumns[] = {
    oid::kIfDescr,
    oid::kIfType,
    oid::kIfMtu,
    oid::kIfSpeed,
    oid::kIfPhysAddress,
    oid::kIfAdminStatus,
    oid::kIfOperStatus,
    nullptr,
    oid::kIfInUcastPkts,
    oid::kIfInNUcastPkts,
    oid::kIfInDiscards,
    oid::kIfInErrors,
    oid::kIfInUnknownProtos,
    nullptr,
    oid::kIfOutUcastPkts,
    oid::kIfOutNUcastPkts,
    oid::kIfOutDiscards,
    oid::kIfOutErrors,
};
constexpr int kPortColumnCount = sizeof kPortColumns / sizeof kPortColumns[0];

// Step 11: the 64-bit octet counters when the agent answers them for the first interface.
void ChooseCounterWidth(SwitchPollStep& ask, const SwitchEntry& hub, const char*& inOctets,
                        const char*& outOctets) {
  const auto records = HubInterfaces();
  bool wide = false;
  inOctets = oid::kIfHCInOctets;
  outOctets = oid::kIfHCOutOctets;
  // SNMPv1 has no 64-bit counters.
  const bool v1 = SwitchRequests[static_cast<size_t>(PollHub.switchIndex)].profile.v1Only;
  if (hub.collectTraffic != 0 && !records.empty() && !v1) {
    PollHub.wideCounters = false;
    const std::string probe =
        std::string(oid::kIfHCInOctets) + "." + std::to_string(records[0].ifIndex);
    wide =
        ask(kQueryWideCounters, probe, kSnmpPduGet, kSnmpAnswerWaitMs) == 0 && PollHub.wideCounters;
  }
  if (!wide) {
    inOctets = oid::kIfInOctets;
    outOctets = oid::kIfOutOctets;
  }
  PollHub.inOctetsColumn = OidOf(inOctets);
  PollHub.outOctetsColumn = OidOf(outOctets);
}

// The interfaces a column's walk did not reach, asked one GET each: an interface the agent has
// no such object for, or whose request it leaves unanswered, only lacks that value. Two
// unanswered in a row mean the agent is gone: the column ends there.
uint32_t AskRemainingPorts(SwitchPollStep& ask, uint32_t code, const char* column) {
  uint32_t first = 0;
  int unansweredInARow = 0;
  std::string text;
  for (const InterfaceRecord& record : HubInterfaces()) {
    if (PollHub.portRowsSeen && record.ifIndex <= PollHub.lastPortRow) continue;
    text.assign(column).append(".").append(std::to_string(record.ifIndex));
    const uint32_t cause = ask(code, text, kSnmpPduGet, kSnmpAnswerWaitMs);
    if (cause != 0 && first == 0) first = cause;
    unansweredInARow =
        cause == kStepNoAnswer || cause == kStepWaitFailed ? unansweredInARow + 1 : 0;
    if (unansweredInARow == 2 || ask.BudgetSpent() != kBudgetLeft) break;
  }
  return first;
}

// Step 12: every column walked for the interfaces' rows (a row of an interface the hub keeps no
// record for is dropped). A walk that ends without an answer leaves the interfaces it did not
// reach to one GET each. The first failure is the sequence's result unless a later step fails;
// it ends no column.
uint32_t AskPortColumns(SwitchPollStep& ask, const SwitchEntry& hub, const char* inOctets,
                        const char* outOctets) {
  if (HubInterfaces().empty()) return 0;
  const int columns = hub.collectTraffic != 0 ? kPortColumnCount : kDescriptiveColumns;
  uint32_t result = 0;
  for (int k = 0; k < columns && ask.BudgetSpent() == kBudgetLeft; ++k) {
    const char* column = k == kInOctetsColumn    ? inOctets
                         : k == kOutOctetsColumn ? outOctets
                                                 : kPortColumns[k];
    const uint32_t code = kQueryIfDescr + static_cast<uint32_t>(k);
    PollHub.portRowsSeen = false;
    PollHub.lastPortRow = 0;
    uint32_t cause = ask(code, column, kSnmpPduWalk, kSnmpWalkWaitMs);
    if (cause == kStepNoAnswer || cause == kStepWaitFailed) {
      const uint32_t rest = AskRemainingPorts(ask, code, column);
      if (rest == 0 || rest == kStepErrorStatus) cause = rest;
    }
    if (cause != 0 && result == 0) result = 20 + 10 * static_cast<uint32_t>(k) + cause;
  }
  return result;
}

// A port faster than ifSpeed can tell (10 Gb/s reads 4,294,967,295) takes its speed from
// ifHighSpeed, walked only when the hub has such a port; an agent without it keeps the
// saturated value.
void AskHighSpeeds(SwitchPollStep& ask) {
  for (const InterfaceRecord& record : HubInterfaces()) {
    if (record.ifSpeed == kSaturatedSpeed) {
      ask(kQueryIfHighSpeed, oid::kIfHighSpeed, kSnmpPduWalk, kSnmpWalkWaitMs);
      return;
    }
  }
}

// Step 18, Cisco hubs: the forwarding database of every VLAN, each read in the community of its
// logical entity.
uint32_t AskVlanTables(SwitchPollStep& ask, std::string_view community, uint32_t& result) {
  SwitchPollTables& t = PollTables;
  PollHub.communityColumn = OidOf(oid::kEntLogicalCommunity);
  uint32_t cause = ask(kQueryCommunities, oid::kEntLogicalCommunity, kSnmpPduWalk, kSnmpWalkWaitMs);
  if (cause != 0) return 300 + cause;
  if (t.communities.empty()) {
    PollHub.communityColumn = OidOf(oid::kEntLogicalContextName);
    cause = ask(kQueryCommunities, oid::kEntLogicalContextName, kSnmpPduWalk, kSnmpWalkWaitMs);
    if (cause != 0) return 310 + cause;
  }
  if (t.communities.empty()) CommunityAppend(community);

  for (const std::string_view vlan : t.communities) {
    cause =
        ask(kQueryVlanBasePortIfIndex, oid::kBasePortIfIndex, kSnmpPduWalk, kSnmpWalkWaitMs, vlan);
    if (cause != 0) {
      result = 320 + cause;
      break;
    }
  }
  for (const std::string_view vlan : t.communities) {
    cause = ask(kQueryVlanFdbPort, oid::kFdbPort, kSnmpPduWalk, kSnmpWalkWaitMs, vlan);
    if (cause != 0) {
      result = 330 + cause;
      break;
    }
  }
  cause = ask(kQueryVlanNetToMedia, oid::kIpNetToMediaPhysAddress, kSnmpPduWalk, kSnmpWalkWaitMs);
  return cause != 0 ? 340 + cause : 0;
}

// Steps 6 to 9: the interface count, the interfaces and their names; one walk of the interface
// column gives both the bridge-port rows and the interface records. An agent without ifNumber
// is counted by its interface walk; one without the ifIndex column is walked by the first
// column of the interface table it has. A failure that is not a missing object ends the
// sequence; `result` keeps the missing ifNumber's error.
uint32_t AskInterfaces(SwitchPollStep& ask, SwitchEntry& hub, uint32_t& result) {
  uint32_t cause = ask(kQueryIfNumber, oid::kIfNumber, kSnmpPduGet, kSnmpAnswerWaitMs);
  if (cause == kStepErrorStatus) {
    result = kIfNumberBase + cause;
    SwitchInterfacesUncounted(hub);
  } else if (cause != 0) {
    return kIfNumberBase + cause;
  }
  cause = ask(kQueryIfIndexRows, oid::kIfIndex, kSnmpPduWalk, kSnmpWalkWaitMs);
  if (cause != 0) return kIfIndexBase + cause;
  if (PollHub.interfaceRows == 0 &&
      ask(kQueryInterfaceColumn, oid::kIfEntry, kSnmpPduGetNext, kSnmpAnswerWaitMs) == 0 &&
      PollHub.interfaceColumn != OidOf(oid::kIfIndex)) {
    const std::string column = platform::SnmpOidToText(PollHub.interfaceColumn);
    cause = ask(kQueryIfIndexRows, column, kSnmpPduWalk, kSnmpWalkWaitMs);
    if (cause != 0) return kIfIndexBase + cause;
  }
  cause = ask(kQueryIfName, oid::kIfName, kSnmpPduWalk, kSnmpWalkWaitMs);
  if (cause != 0) return kIfNameBase + cause;
  SwitchInterfacesCount(hub);
  return 0;
}

bool ForwardingStep(uint32_t code) {
  return code == kQueryFdbAddress || code == kQueryFdbPort || code == kQueryQBridgeFdbPort;
}

// A poll that used up its budget says so, with the hub and the limit it reached.
void LogBudgetSpent(const SwitchEntry& hub, uint8_t spent, uint32_t result) {
  char limit[48];
  if (spent == kBudgetRequests) {
    std::snprintf(limit, sizeof limit, "%u requests", kSwitchPollRequestBudget);
  } else if (spent == kBudgetTime) {
    std::snprintf(limit, sizeof limit, "%u s", kSwitchPollTimeBudgetMs / 1000);
  } else {
    return;  // a stop: the engine's own log says why
  }
  char text[128];
  std::snprintf(text, sizeof text, " SNMP poll cut by its limit:[%-15s] %s", hub.addressText,
                limit);
  char functionNumber[8];
  std::snprintf(functionNumber, sizeof functionNumber, "%04u", result % 10000);
  SnmpLogWrite('N', functionNumber, "0001", "SwitchPollSequence", text);
}

// Where a request could not be sent, the log says which step's error that gave.
void LogSendFailure(const SwitchEntry& hub, uint32_t result, uint32_t error) {
  char text[96];
  std::snprintf(text, sizeof text, " SNMP request not sent:[%-15s]", hub.addressText);
  char functionNumber[8];
  char messageNumber[8];
  std::snprintf(functionNumber, sizeof functionNumber, "%04u", result % 10000);
  std::snprintf(messageNumber, sizeof messageNumber, "%04u", error % 10000);
  SnmpLogWrite('N', functionNumber, messageNumber, "SwitchPollSequence", text);
}

// Whether the poll goes on after a step that failed with `cause`: only past a step that costs
// only its own table, and only while the poll's budget lasts.
bool GoesOn(const SwitchPollStep& ask, uint32_t base, uint32_t cause) {
  return TableOnly(base) && ask.BudgetSpent() == kBudgetLeft && cause != kStepWaitFailed;
}

uint32_t PollSteps(SwitchPollStep& ask, SwitchEntry& hub, std::string_view community) {
  uint32_t result = 0;
  for (const FirstStep& step : kBridgeSteps) {
    const uint32_t cause = ask(step.code, step.oid, step.pduType, step.waitMs);
    if (cause == 0) continue;
    if (!GoesOn(ask, step.base, cause)) return step.base + cause;
    result = step.base + cause;
  }
  if (const uint32_t failed = AskInterfaces(ask, hub, result); failed != 0) return failed;
  SwitchInterfacesMerge();

  const char* inOctets = nullptr;
  const char* outOctets = nullptr;
  ChooseCounterWidth(ask, hub, inOctets, outOctets);
  if (const uint32_t failed = AskPortColumns(ask, hub, inOctets, outOctets); failed != 0) {
    result = failed;
  }
  AskHighSpeeds(ask);

  if (ask(kQueryRmonGateway, oid::kRmonDefaultGateway, kSnmpPduGet, kSnmpAnswerWaitMs) ==
      kStepWaitFailed) {
    return kGatewayWaitFailed;
  }
  bool forwardingSkipped = false;
  for (const FirstStep& step : kTableSteps) {
    if (step.code == kQueryFdbAddress) {
      PollHub.forwardingAsked = true;
      // The search's forwarding table was full before this hub: its walks could store nothing.
      // (A hub whose own walk fills it still walks its ports.)
      forwardingSkipped = PollTables.forwarding.size() >= kForwardingCapacity;
      if (forwardingSkipped) PollHub.forwardingFull = true;
    }
    if (forwardingSkipped && ForwardingStep(step.code)) continue;
    const uint32_t cause = ask(step.code, step.oid, step.pduType, step.waitMs);
    if (cause == 0) continue;
    if (ForwardingStep(step.code) && step.base != kQBridgeBase && PollHub.forwardingFailure == 0) {
      PollHub.forwardingFailure = step.base + cause;
    }
    if (step.base != kQBridgeBase && !GoesOn(ask, step.base, cause)) return step.base + cause;
    result = step.base + cause;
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
  if (ask.SendFailed()) LogSendFailure(hub, result, ask.SendError());
  PollHub.budgetSpent = ask.BudgetSpent();
  LogBudgetSpent(hub, PollHub.budgetSpent, result);
  return result;
}

void SwitchResponseDispatch(const SnmpAnswer& answer) {
  const int index = SwitchIndexOfRequest(answer.request);
  if (index < 0) return;
  SwitchEntry& hub = SwitchTable[static_cast<size_t>(index)];
  answer.request->requestId = 0;
  const platform::SnmpPdu& pdu = *answer.pdu;
  if (pdu.errorStatus != platform::kSnmpNoError || pdu.varbinds.empty()) {
    answer.request->state = kSnmpErrorStatus;
    answer.event->Set();
    return;
  }
  answer.request->state = kSnmpAnswered;
  const platform::SnmpVarBind& vb = pdu.varbinds[0];
  if (!SwitchParse(SnmpSharedSession.switchQueryCode, hub, vb) || !SnmpSharedSession.switchWalk) {
    answer.event->Set();
    return;
  }
  const SnmpTarget target{answer.request, hub.addressText, nullptr};
  if (SnmpSwitchNext(target, answer, vb.name) == 0) answer.event->Set();
}

}  // namespace kestrin
