#include <algorithm>
#include <optional>

#include "engine/snmp/snmp_channel.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/snmp_next_request.h"
#include "engine/snmp/snmp_pace.h"
#include "engine/snmp/snmp_resend.h"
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

// A v1 agent ends a walk at the end of its MIB with noSuchName; so it answers the first request
// of a walk whose column is empty (it may not even find a next object for it).
bool V1EndOfMib(const SnmpAsk& ask, SnmpVersion answered, const platform::SnmpPdu& pdu) {
  return ask.type == SnmpPduType::kGetNext && answered == SnmpVersion::kV1 &&
         pdu.errorStatus == platform::kSnmpNoSuchName;
}

// A request went unanswered through its time-out: true when it is the second in a row of the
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
                              exchange.pduType, exchange.timeoutCs, 0, ticket);
    if (result.sendStep != kSnmpSent) {
      record.state = kSnmpNotSent;
      return Ended(result, SnmpExchangeEnd::kNotSent);
    }
  }
  ticket.exchange = true;
  SnmpAskContext context;
  context.timeoutMs = ticket.timeoutMs;
  // The rows of the last answer, by which the next request is sized.
  context.rowBytes = FirstRowBytes(ticket.oid, exchange.rowsExpected != 0);
  context.rowsExpected = exchange.rowsExpected;
  SnmpAsk ask = SnmpFirstAsk(profile, exchange.pduType, SnmpGetLayerSettings().version, context);
  // The wait covers a request's whole time-out: the transport ends a request first.
  const uint32_t waitMs =
      std::max(exchange.waitMs, uint32_t{exchange.timeoutCs} * 10 + kSnmpTriesMarginMs);
  // Requests of this exchange unanswered in a row, for a record without a poll's budget.
  uint8_t unanswered = 0;
  uint32_t id = 0;

  for (;;) {
    const SnmpAskKind kind = SnmpAskKindOf(ask.type);
    ticket.type = ask.type;
    ticket.version = ask.version;
    ticket.repetitions = ask.repetitions;
    ticket.resendMs = SnmpResendMs(profile.pace, kind, ask.repetitions, ask.again, ticket.timeoutMs,
                                   SnmpScaledMs(kSnmpUntimedResendMs));
    ticket.retries = SnmpResendTries(ticket.resendMs, ticket.timeoutMs) - 1;
    ticket.spanMs = ticket.timeoutMs;
    {
      std::lock_guard lock(mutex);
      if (!SnmpBudgetAllows(record)) {
        record.state = kSnmpNotSent;
        record.requestId = 0;
        return Ended(result, SnmpExchangeEnd::kBudgetSpent);
      }
      // The same request asked once more keeps its id: a late answer to the asking before is its.
      if (!ask.sameRequest || id == 0) id = ++counter_;
      record.requestId = id;
      result.sendStep = Transmit(ticket, id);
      if (result.sendStep != kSnmpSent) {
        record.requestId = 0;
        return Ended(result, SnmpExchangeEnd::kNotSent);
      }
    }
    ExchangeReply reply;
    if (!AwaitReply(record, id, waitMs, reply)) {
      const bool spent = record.budget != nullptr && record.budget->spent.load() != kBudgetLeft;
      return Ended(result, spent ? SnmpExchangeEnd::kBudgetSpent : SnmpExchangeEnd::kWaitRanOut);
    }

    if (reply.outcome != platform::SnmpOutcome::kAnswer) {
      const SnmpAsk next = SnmpNextAsk(ask, SnmpHeard::kSilence, profile, context);
      // A v2c silence of an agent that answered only in v1 is no failure to log.
      if (!next.v1AfterSilence || ask.v1AfterSilence) ReportNoAnswer(ticket, id);
      if (AgentGone(record, unanswered)) return Ended(result, SnmpExchangeEnd::kNoAnswer);
      ask = next;
      continue;
    }
    Answered(record, unanswered);
    // An answer to a request asked once more may be to either asking: it was sent more than once.
    const uint32_t resends = reply.resends + (ask.sameRequest ? 1 : 0);
    SnmpResendAnswered(profile.pace, kind, MicrosecondsBetween(reply.sentAt, reply.receivedAt),
                       resends);
    platform::SnmpPdu& pdu = reply.pdu;
    NoteVersion(profile, ask.version, reply.version, ask.v1AfterSilence);
    if (ask.type == SnmpPduType::kGetBulk && pdu.errorStatus != platform::kSnmpNoError) {
      const SnmpHeard heard =
          pdu.errorStatus == platform::kSnmpTooBig ? SnmpHeard::kTooBig : SnmpHeard::kRefused;
      ask = SnmpNextAsk(ask, heard, profile, context);
      continue;
    }
    if (ask.type == SnmpPduType::kGet) SnmpExceptionsToErrorStatus(pdu);
    record.requestId = 0;
    if (pdu.errorStatus != platform::kSnmpNoError || pdu.varbinds.empty()) {
      const bool ended = walk && V1EndOfMib(ask, reply.version, pdu);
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

    const uint64_t tookMs = MicrosecondsBetween(reply.sentAt, reply.receivedAt) / 1000;
    SnmpPaceAnswered(profile.pace, static_cast<uint32_t>(pdu.varbinds.size()),
                     static_cast<uint32_t>(std::min<uint64_t>(tookMs, UINT32_MAX)),
                     ticket.timeoutMs, resends != 0);
    // Every row taken goes to the handler; the first that ends the walk says how.
    std::optional<SnmpExchangeEnd> end;
    size_t bytes = 0;
    size_t taken = 0;
    for (const platform::SnmpVarBind& vb : pdu.varbinds) {
      if (vb.value.syntax == SnmpSyntax::kEndOfMibView) {
        end = SnmpExchangeEnd::kDone;
      } else if (!(ticket.oid < vb.name)) {
        record.state = kSnmpErrorStatus;
        end = SnmpExchangeEnd::kNotMovingOn;
      } else if (result.rows >= kSnmpWalkRowLimit) {
        end = SnmpExchangeEnd::kRowLimit;
      } else if (!row(vb)) {
        end = SnmpExchangeEnd::kDone;
      }
      if (end) break;
      ++result.rows;
      result.lastRow = vb.name;
      ticket.oid = vb.name;
      bytes += RowBytes(vb);
      ++taken;
    }
    // What the answer taught the profile holds whether or not the walk goes on: the rows after
    // the last one.
    if (taken != 0) context.rowBytes = std::max<size_t>(bytes / taken, 1);
    context.rowsRead = result.rows;
    ask = SnmpNextAsk(ask, SnmpHeard::kAnswered, profile, context);
    if (end) return Ended(result, *end);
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
