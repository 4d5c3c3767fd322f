#include <algorithm>

#include "engine/snmp/snmp_channel.h"
#include "engine/snmp/snmp_layer.h"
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

int32_t RepetitionsFor(size_t rowBytes) {
  const size_t rows = kSnmpBulkAnswerBytes / std::max<size_t>(rowBytes, 1);
  return static_cast<int32_t>(
      std::clamp<size_t>(rows, 1, static_cast<size_t>(kSnmpBulkMaxRepetitions)));
}

// Before the first answer, a row is taken to be the column's OID with a MAC's worth of index and
// a short text.
int32_t FirstRepetitions(const platform::SnmpOid& column) {
  return RepetitionsFor(OidBytes(column) + 12 + 16 + 8);
}

// The rows asked of an agent: no more than its profile says fit in time, one at least.
int32_t WithinProfile(int32_t rows, const SnmpAgentProfile& profile) {
  if (profile.rowsInTime != 0) rows = std::min<int32_t>(rows, profile.rowsInTime);
  return std::max<int32_t>(rows, 1);
}

// Once an agent left a GETBULK unanswered, the time each answer takes says how many rows fit: as
// many as it brings in half the time-out. One slow answer lowers it at once; quick ones raise it
// again, doubling at most at each answer, so that one quick row does not promise many.
void LearnPace(SnmpAgentProfile& profile, Clock::time_point sentAt, uint32_t timeoutMs,
               size_t rows) {
  if (profile.rowsInTime == 0 || rows == 0) return;
  const int64_t took =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sentAt).count();
  const uint64_t halfTimeoutUs = uint64_t{timeoutMs} * 500;
  const uint64_t fit = rows * halfTimeoutUs / static_cast<uint64_t>(std::max<int64_t>(took, 1));
  const uint64_t most =
      std::min<uint64_t>(uint64_t{profile.rowsInTime} * 2, kSnmpBulkMaxRepetitions);
  profile.rowsInTime = static_cast<uint16_t>(std::clamp<uint64_t>(fit, 1, most));
}

// No more rows than are still to come in a column whose rows the caller counted, and the one past
// them that shows the column's end; a column longer than counted is asked as any other.
int32_t WithinExpected(int32_t rows, uint32_t expected, uint32_t read) {
  if (expected <= read) return rows;
  return std::min<int32_t>(
      rows, static_cast<int32_t>(std::min<uint32_t>(expected - read + 1, kSnmpBulkMaxRepetitions)));
}

// A GETBULK went unanswered: notes it in the agent's profile and says whether the same rows are
// asked again, with GETNEXT (an agent not known to answer GETBULK) or with fewer rows.
bool AfterBulkSilence(SnmpTicket& ticket, SnmpAgentProfile& profile) {
  const int32_t fewer = std::max(1, ticket.repetitions / 8);
  profile.rowsInTime = static_cast<uint16_t>(
      profile.rowsInTime == 0 ? fewer : std::min<int32_t>(profile.rowsInTime, fewer));
  if (profile.bulk != kBulkUsable && ++profile.bulkSilences >= 2) profile.bulk = kBulkRefused;
  if (profile.bulk != kBulkUsable) {
    ticket.type = SnmpPduType::kGetNext;
    ticket.repetitions = 0;
    return true;
  }
  if (ticket.repetitions <= 1) return false;
  ticket.repetitions = fewer;
  return true;
}

// A v1 agent ends a walk at the end of its MIB with noSuchName; so it answers the first request
// of a walk whose column is empty (it may not even find a next object for it).
bool V1EndOfMib(const SnmpTicket& ticket, SnmpVersion answered, const platform::SnmpPdu& pdu) {
  return ticket.type == SnmpPduType::kGetNext && answered == SnmpVersion::kV1 &&
         pdu.errorStatus == platform::kSnmpNoSuchName;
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
                              exchange.pduType, kSnmpRequestTimeoutCs, kSnmpRequestRetries, ticket);
    if (result.sendStep != kSnmpSent) {
      record.state = kSnmpNotSent;
      return Ended(result, SnmpExchangeEnd::kNotSent);
    }
  }
  ticket.exchange = true;
  if (ticket.type == SnmpPduType::kGetBulk) {
    ticket.repetitions = WithinExpected(WithinProfile(FirstRepetitions(ticket.oid), profile),
                                        exchange.rowsExpected, 0);
  }
  // The most rows the agent managed in one answer (lowered when it answered tooBig), and whether
  // it refused this walk's GETBULK, so that the rest goes by GETNEXT.
  int32_t repetitionCap = kSnmpBulkMaxRepetitions;
  bool nextOnly = false;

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
    if (!AwaitReply(record, id, exchange.waitMs, reply)) {
      const bool spent = record.budget != nullptr && record.budget->spent.load() != kBudgetLeft;
      return Ended(result, spent ? SnmpExchangeEnd::kBudgetSpent : SnmpExchangeEnd::kWaitRanOut);
    }

    if (reply.outcome != platform::SnmpOutcome::kAnswer) {
      if (ticket.type == SnmpPduType::kGetBulk && AfterBulkSilence(ticket, profile)) continue;
      ReportNoAnswer(ticket, id);
      return Ended(result, SnmpExchangeEnd::kNoAnswer);
    }
    platform::SnmpPdu& pdu = reply.pdu;
    NoteVersion(profile, reply.version);
    if (ticket.type == SnmpPduType::kGetBulk) {
      if (pdu.errorStatus == platform::kSnmpTooBig && ticket.repetitions > 1) {
        // An agent that cannot fit the rows asked for in its answer gets asked for fewer.
        ticket.repetitions /= 2;
        repetitionCap = ticket.repetitions;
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

    LearnPace(profile, reply.sentAt, ticket.timeoutMs, pdu.varbinds.size());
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

    // Every row taken and the walk goes on: the rows after the last one. A walk that went on with
    // GETNEXT after a silence tries GETBULK again, unless the agent is known not to answer it.
    const bool bulk =
        !nextOnly && ticket.version != SnmpVersion::kV1 && profile.bulk != kBulkRefused;
    ticket.type = bulk ? SnmpPduType::kGetBulk : SnmpPduType::kGetNext;
    ticket.repetitions = 0;
    if (bulk) {
      const int32_t fit = RepetitionsFor(bytes / pdu.varbinds.size());
      ticket.repetitions = WithinExpected(WithinProfile(std::min(fit, repetitionCap), profile),
                                          exchange.rowsExpected, result.rows);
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
