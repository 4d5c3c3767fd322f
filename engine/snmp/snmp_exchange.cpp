#include <algorithm>

#include "engine/snmp/snmp_channel.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/snmp_pace.h"
#include "platform/snmp/snmp_oid.h"

// The exchanges of a channel: a GET, a GETNEXT or the walk of a column, asked and waited for on
// the calling thread. A walk is one loop here: each answer's rows go to the row handler, and the
// next request asks for the rows after the last one, with as many rows as the agent's profile
// says fit, until the column ends, the agent fails or the poll's budget is spent.

namespace kestrin::detail {
namespace {

using platform::SnmpPduType;
using platform::SnmpSyntax;
using platform::SnmpVersion;
using Clock = std::chrono::steady_clock;

// BER bytes of one arc of an OID.
size_t ArcBytes(uint32_t arc) {
  size_t n = 1;
  while (arc >= 0x80) {
    arc >>= 7;
    ++n;
  }
  return n;
}

size_t OidBytes(const platform::SnmpOid& oid) {
  size_t n = oid.size() >= 2 ? 1 : oid.size();
  for (size_t i = 2; i < oid.size(); ++i) n += ArcBytes(oid[i]);
  return n;
}

// About what a row takes in an answer: its OID, its value and the tags and lengths around them.
size_t RowBytes(const platform::SnmpVarBind& vb) {
  size_t value = 0;
  switch (platform::SnmpValueKindOf(vb.value.syntax)) {
    case platform::SnmpValueKind::kBytes:
      value = vb.value.bytes.size();
      break;
    case platform::SnmpValueKind::kOid:
      value = OidBytes(vb.value.oid);
      break;
    case platform::SnmpValueKind::kInteger:
    case platform::SnmpValueKind::kNumber:
      value = vb.value.syntax == SnmpSyntax::kCounter64 ? 9 : 5;
      break;
    case platform::SnmpValueKind::kNone:
      break;
  }
  return OidBytes(vb.name) + value + 8;
}

// Before the first answer, a row is taken to be the column's OID with a MAC's worth of index (one
// arc, an interface's, in a column of one row per interface) and a short text: a column counted
// by its interfaces fits its rows and the one past them in the first request, so that one more
// request reads any rows the agent has past its count.
size_t FirstRowBytes(const platform::SnmpOid& column, bool counted) {
  return OidBytes(column) + (counted ? 3 : 12) + 16 + 8;
}

// No more rows than are still to come in a column whose rows the caller counted, and the one past
// them that shows the column's end; a column longer than counted is asked as any other.
int32_t WithinExpected(int32_t rows, uint32_t expected, uint32_t read) {
  if (expected <= read) return rows;
  return std::min<int32_t>(
      rows, static_cast<int32_t>(std::min<uint32_t>(expected - read + 1, kSnmpBulkMaxRepetitions)));
}

// A GETBULK went unanswered: notes it in the agent's profile and turns the ticket into the
// request that asks the same rows again: with GETNEXT while the agent is not known to answer
// GETBULK, else with the rows its pace gives.
void AfterBulkSilence(SnmpTicket& ticket, SnmpAgentProfile& profile, uint32_t timeoutMs) {
  const int32_t fewer = SnmpPaceSilent(profile.pace, ticket.repetitions, timeoutMs);
  if (profile.bulk != kBulkUsable && ++profile.bulkSilences >= 2) profile.bulk = kBulkRefused;
  if (profile.bulk != kBulkUsable) {
    ticket.type = SnmpPduType::kGetNext;
    ticket.repetitions = 0;
    return;
  }
  ticket.repetitions = fewer;
}

// A v1 agent ends a walk at the end of its MIB with noSuchName; so it answers the first request
// of a walk whose column is empty (it may not even find a next object for it).
bool V1EndOfMib(const SnmpTicket& ticket, SnmpVersion answered, const platform::SnmpPdu& pdu) {
  return ticket.type == SnmpPduType::kGetNext && answered == SnmpVersion::kV1 &&
         pdu.errorStatus == platform::kSnmpNoSuchName;
}

// The milliseconds since the request first left.
uint32_t TookMs(Clock::time_point sentAt) {
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sentAt);
  return static_cast<uint32_t>(std::clamp<int64_t>(took.count(), 0, UINT32_MAX));
}

// A request went unanswered through its retries: true when it is the second in a row of the
// record's poll (or of this exchange, for a record without one), the agent then taken to be gone
// and the poll ended.
bool AgentGone(SnmpRequestState& record, uint8_t& unanswered) {
  SnmpPollBudget* budget = record.budget;
  if (budget == nullptr) return ++unanswered >= kSnmpUnansweredAgentGone;
  if (budget->unansweredInARow.fetch_add(1) + 1 < kSnmpUnansweredAgentGone) return false;
  uint8_t left = kBudgetLeft;
  budget->spent.compare_exchange_strong(left, kBudgetSilent);
  return true;
}

// An answer came: the agent is there.
void Answered(SnmpRequestState& record, uint8_t& unanswered) {
  unanswered = 0;
  if (record.budget != nullptr) record.budget->unansweredInARow = 0;
}

SnmpExchangeResult Ended(SnmpExchangeResult& result, SnmpExchangeEnd end) {
  result.end = end;
  return result;
}

}  // namespace

SnmpExchangeResult SnmpChannel::Exchange(const SnmpExchange& exchange, const SnmpRowHandler& row) {
  SnmpRequestState& record = *exchange.target.request;
  SnmpAgentProfile& profile = record.profile;
  const bool walk = exchange.pduType == kSnmpPduWalk;
  SnmpExchangeResult result;
  SnmpTicket ticket;
  {
    platform::SnmpOid oid;
    const bool converted = platform::SnmpOidFromText(exchange.oidText, oid);
    std::lock_guard lock(mutex);
    result.sendStep = Prepare(exchange.target, exchange.community, converted ? &oid : nullptr,
                              exchange.pduType, exchange.timeoutCs, exchange.retries, ticket);
    if (result.sendStep != kSnmpSent) {
      record.state = kSnmpNotSent;
      return Ended(result, SnmpExchangeEnd::kNotSent);
    }
  }
  ticket.exchange = true;
  // The rows of the last answer, by which the next request is sized.
  size_t rowBytes = FirstRowBytes(ticket.oid, exchange.rowsExpected != 0);
  if (ticket.type == SnmpPduType::kGetBulk) {
    ticket.repetitions =
        WithinExpected(SnmpPaceRows(profile.pace, rowBytes), exchange.rowsExpected, 0);
  }
  // The wait covers every try of a request: the transport's time-out ends a request first.
  const auto waitFor = [&exchange](const SnmpTicket& asked) {
    const uint32_t triesMs = (asked.retries + 1) * exchange.timeoutCs * 10;
    return std::max(exchange.waitMs, triesMs + kSnmpTriesMarginMs);
  };
  // This exchange asked in v1 what went unanswered in v2c (the agent answered the sweep so).
  bool askedV1AfterSilence = false;
  // Requests of this exchange unanswered in a row, for a record without a poll's budget.
  uint8_t unanswered = 0;
  bool nextOnly = false;  // the agent refused this walk's GETBULK: the rest goes by GETNEXT

  for (;;) {
    uint32_t id = 0;
    {
      std::lock_guard lock(mutex);
      if (!SnmpBudgetAllows(record)) {
        record.state = kSnmpNotSent;
        record.requestId = 0;
        return Ended(result, SnmpExchangeEnd::kBudgetSpent);
      }
      id = ++counter_;
      record.requestId = id;
      result.sendStep = Transmit(ticket, id);
      if (result.sendStep != kSnmpSent) {
        record.requestId = 0;
        return Ended(result, SnmpExchangeEnd::kNotSent);
      }
    }
    ExchangeReply reply;
    if (!AwaitReply(record, id, waitFor(ticket), reply)) {
      const bool spent = record.budget != nullptr && record.budget->spent.load() != kBudgetLeft;
      return Ended(result, spent ? SnmpExchangeEnd::kBudgetSpent : SnmpExchangeEnd::kWaitRanOut);
    }

    if (reply.outcome != platform::SnmpOutcome::kAnswer) {
      // Asked once more: in v1 where the agent answered the sweep only so (its silence in v2c is
      // no failure to log), else the same rows (a GETBULK's as its pace says).
      const bool v1Next =
          ticket.version == SnmpVersion::kV2c && profile.v1Answers && !profile.v1Only;
      if (!v1Next) ReportNoAnswer(ticket, id);
      if (AgentGone(record, unanswered)) return Ended(result, SnmpExchangeEnd::kNoAnswer);
      // On a lossy path the second asking insists more before the agent is taken to be gone:
      // twice the retries, and one more.
      ticket.retries = uint32_t{exchange.retries} * 2 + 1;
      if (v1Next) {
        ticket.version = SnmpVersion::kV1;
        askedV1AfterSilence = true;
        if (ticket.type == SnmpPduType::kGetBulk) {
          ticket.type = SnmpPduType::kGetNext;
          ticket.repetitions = 0;
        }
      } else if (ticket.type == SnmpPduType::kGetBulk) {
        AfterBulkSilence(ticket, profile, ticket.timeoutMs);
      }
      continue;
    }
    Answered(record, unanswered);
    ticket.retries = exchange.retries;
    platform::SnmpPdu& pdu = reply.pdu;
    NoteVersion(profile, ticket.version, reply.version, askedV1AfterSilence);
    if (ticket.type == SnmpPduType::kGetBulk) {
      if (pdu.errorStatus == platform::kSnmpTooBig) {
        // An agent that cannot fit the rows asked for in its answer is asked for fewer, and its
        // profile keeps the size it sends; one that cannot fit one row is asked by GETNEXT.
        ticket.repetitions = SnmpPaceTooBig(profile.pace, ticket.repetitions, rowBytes);
        if (ticket.repetitions == 0) ticket.type = SnmpPduType::kGetNext;
        continue;
      }
      if (pdu.errorStatus != platform::kSnmpNoError) {
        // An agent that refuses GETBULK (old firmware, small embedded agents): the same rows with
        // GETNEXT, and the rest of the walk so.
        if (profile.bulk != kBulkUsable) profile.bulk = kBulkRefused;
        ticket.type = SnmpPduType::kGetNext;
        ticket.repetitions = 0;
        nextOnly = true;
        continue;
      }
      profile.bulk = kBulkUsable;
      profile.bulkSilences = 0;
    }
    if (ticket.type == SnmpPduType::kGet) SnmpExceptionsToErrorStatus(pdu);
    record.requestId = 0;
    if (pdu.errorStatus != platform::kSnmpNoError || pdu.varbinds.empty()) {
      const bool ended = walk && V1EndOfMib(ticket, reply.version, pdu);
      record.state = ended ? kSnmpAnswered : kSnmpErrorStatus;
      return Ended(result, ended ? SnmpExchangeEnd::kDone : SnmpExchangeEnd::kErrorStatus);
    }
    record.state = kSnmpAnswered;
    if (!walk) {
      row(pdu.varbinds[0]);
      result.rows = 1;
      result.lastRow = pdu.varbinds[0].name;
      return Ended(result, SnmpExchangeEnd::kDone);
    }

    SnmpPaceAnswered(profile.pace, static_cast<uint32_t>(pdu.varbinds.size()), TookMs(reply.sentAt),
                     ticket.timeoutMs, reply.resent);
    size_t bytes = 0;
    for (const platform::SnmpVarBind& vb : pdu.varbinds) {
      if (vb.value.syntax == SnmpSyntax::kEndOfMibView) {
        return Ended(result, SnmpExchangeEnd::kDone);
      }
      if (!(ticket.oid < vb.name)) {
        record.state = kSnmpErrorStatus;
        return Ended(result, SnmpExchangeEnd::kNotMovingOn);
      }
      if (result.rows >= kSnmpWalkRowLimit) return Ended(result, SnmpExchangeEnd::kRowLimit);
      if (!row(vb)) return Ended(result, SnmpExchangeEnd::kDone);
      ++result.rows;
      result.lastRow = vb.name;
      ticket.oid = vb.name;
      bytes += RowBytes(vb);
    }
    rowBytes = std::max<size_t>(bytes / pdu.varbinds.size(), 1);

    // Every row taken and the walk goes on: the rows after the last one. A walk that went on with
    // GETNEXT after a silence tries GETBULK again, unless the agent is known not to answer it.
    const bool bulk =
        !nextOnly && ticket.version != SnmpVersion::kV1 && profile.bulk != kBulkRefused;
    ticket.type = bulk ? SnmpPduType::kGetBulk : SnmpPduType::kGetNext;
    ticket.repetitions = 0;
    if (bulk) {
      ticket.repetitions =
          WithinExpected(SnmpPaceRows(profile.pace, rowBytes), exchange.rowsExpected, result.rows);
    }
  }
}

bool SnmpChannel::AwaitReply(SnmpRequestState& record, uint32_t id, uint32_t waitMs,
                             ExchangeReply& reply) {
  for (;;) {
    const uint32_t waited = SnmpWaitSilence(*this, event_, waitMs, record.budget);
    std::lock_guard lock(mutex);
    if (reply_.requestId == id) {
      reply = std::move(reply_);
      reply_ = {};
      return true;
    }
    if (waited != kSnmpWaitSignalled) {
      // Given up: an answer still on its way finds no request and is dropped.
      if (session_) session_->Cancel(id);
      tickets_.erase(id);
      record.requestId = 0;
      return false;
    }
    // The event was set for nothing of this exchange's: wait on.
    event_.Reset();
  }
}

void SnmpChannel::ReportNoAnswer(const SnmpTicket& ticket, uint32_t id) {
  std::lock_guard lock(mutex);
  SnmpRequestState& record = *ticket.request;
  if (!callback_) {
    record.state = kSnmpTransportError;
    record.requestId = 0;
    return;
  }
  SnmpCallbackArgs args;
  args.error = kSnmpErrorNoAnswer;
  args.requestId = id;
  args.request = &record;
  args.failureMark = ticket.failureMark;
  args.agent = ticket.destination;
  args.communityLength = ticket.community.size();
  args.event = &event_;
  args.handler = Handler();
  callback_(args);
}

}  // namespace kestrin::detail

namespace kestrin {

uint32_t SnmpStepCause(const SnmpExchangeResult& result) {
  switch (result.end) {
    case SnmpExchangeEnd::kDone:
    case SnmpExchangeEnd::kRowLimit:
    case SnmpExchangeEnd::kNotMovingOn:
      return 0;
    case SnmpExchangeEnd::kErrorStatus:
      return kStepErrorStatus;
    case SnmpExchangeEnd::kNoAnswer:
      return kStepNoAnswer;
    case SnmpExchangeEnd::kNotSent:
      return result.sendStep == kSnmpStepSend ? kStepWaitFailed : kStepNotSent;
    case SnmpExchangeEnd::kWaitRanOut:
    case SnmpExchangeEnd::kBudgetSpent:
      break;
  }
  return kStepWaitFailed;
}

}  // namespace kestrin
