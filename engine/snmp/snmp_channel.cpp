#include "engine/snmp/snmp_channel.h"

#include <algorithm>
#include <cstring>

#include "engine/snmp/snmp_layer.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin::detail {
namespace {

using platform::SnmpPduType;
using platform::SnmpSyntax;
using platform::SnmpVersion;
using Clock = std::chrono::steady_clock;

// The largest community a request carries.
constexpr size_t kMaxCommunity = 255;
// How often a wait with a budget looks at it, in milliseconds.
constexpr int64_t kBudgetLookMs = 200;

// A v2c exception in a GET's answer stands for the variable: it counts as an error status, as
// noSuchName does in v1.
void ExceptionsToErrorStatus(platform::SnmpPdu& pdu) {
  if (pdu.errorStatus != platform::kSnmpNoError) return;
  for (size_t i = 0; i < pdu.varbinds.size(); ++i) {
    const SnmpSyntax s = pdu.varbinds[i].value.syntax;
    if (s == SnmpSyntax::kNoSuchObject || s == SnmpSyntax::kNoSuchInstance) {
      pdu.errorStatus = platform::kSnmpNoSuchName;
      pdu.errorIndex = static_cast<int32_t>(i + 1);
      return;
    }
  }
}

// A v1 walk ends normally at the end of the agent's MIB with noSuchName; so does the first
// request of a walk whose column is empty (an agent may not even find a next object for it).
bool V1EndOfMib(const platform::SnmpReply& reply, const SnmpTicket& ticket) {
  return ticket.type == SnmpPduType::kGetNext && (ticket.continuation || ticket.walk) &&
         reply.version == SnmpVersion::kV1 &&
         reply.answer->pdu.errorStatus == platform::kSnmpNoSuchName;
}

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
void LearnPace(SnmpAgentProfile& profile, const SnmpTicket& ticket, size_t rows) {
  if (profile.rowsInTime == 0 || rows == 0) return;
  const int64_t took =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ticket.sentAt).count();
  const uint64_t halfTimeoutUs = uint64_t{ticket.timeoutMs} * 500;
  const uint64_t fit = rows * halfTimeoutUs / static_cast<uint64_t>(std::max<int64_t>(took, 1));
  const uint64_t most =
      std::min<uint64_t>(uint64_t{profile.rowsInTime} * 2, kSnmpBulkMaxRepetitions);
  profile.rowsInTime = static_cast<uint16_t>(std::clamp<uint64_t>(fit, 1, most));
}

// Whether a request may go out for the record under its poll's budget (and counts it).
bool BudgetAllows(SnmpRequestState& record) {
  return record.budget == nullptr || SnmpBudgetTake(*record.budget);
}

}  // namespace

SnmpChannel::SnmpChannel(uint32_t slot, std::atomic<uint32_t>& counter, platform::StopEvent& event,
                         std::atomic<SnmpResponseHandler>& handler)
    : slot_(slot), counter_(counter), event_(event), handler_(handler) {}

SnmpChannel::~SnmpChannel() { Close(); }

int SnmpChannel::Open(SnmpSessionCallback callback) {
  Close();
  std::lock_guard lock(mutex);
  tickets_.clear();
  callback_ = callback;
  session_ = platform::SnmpSession::Open(&SnmpChannel::OnReply, this);
  Touch();
  return session_ ? 0 : 1;
}

void SnmpChannel::Close() {
  std::unique_ptr<platform::SnmpSession> session;
  {
    std::lock_guard lock(mutex);
    closing_ = true;
    session = std::move(session_);
    tickets_.clear();
  }
  // Without the lock: a callback waiting for it sees closing_ and returns, and Close returns
  // once it has.
  if (session) session->Close();
  std::lock_guard lock(mutex);
  closing_ = false;
  callback_ = nullptr;
  handOver_ = {};
}

bool SnmpChannel::IsOpen() {
  std::lock_guard lock(mutex);
  return session_ != nullptr;
}

void SnmpChannel::Touch() { lastActivity_ = Clock::now().time_since_epoch().count(); }

Clock::time_point SnmpChannel::LastActivity() const {
  return Clock::time_point(Clock::duration(lastActivity_.load()));
}

int SnmpChannel::Send(const SnmpTarget& target, std::string_view community,
                      const platform::SnmpOid* oid, uint32_t pduType, uint32_t timeoutCs,
                      uint32_t retries, bool continuation, const platform::SnmpEndpoint* agent,
                      int32_t v1Retries) {
  std::lock_guard lock(mutex);
  SnmpRequestState& record = *target.request;
  const uint32_t id = ++counter_;
  record.requestId = id;
  auto fail = [&](int step) {
    record.state = kSnmpNotSent;
    return step;
  };

  // The handler continues a walk from a row of a GETBULK answer: the next row is already here,
  // and the id it takes is the one that row is handed on with.
  if (continuation && handOver_.active && handOver_.request == target.request) {
    handOver_.continued = true;
    handOver_.nextId = id;
    record.state = kSnmpPending;
    return kSnmpSent;
  }

  const SnmpLayerSettings settings = SnmpGetLayerSettings();
  SnmpTicket ticket;
  if (agent) {
    ticket.destination = *agent;
  } else {
    const char* text = target.ipText ? target.ipText : "";
    if (!platform::SnmpEndpointFromText({text, ::strnlen(text, 16)}, settings.agentPort,
                                        ticket.destination)) {
      return fail(kSnmpStepDestination);
    }
  }
  if (community.size() > kMaxCommunity) return fail(kSnmpStepContext);
  if (!oid || !platform::SnmpOidValid(*oid)) return fail(kSnmpStepOid);

  ticket.request = target.request;
  ticket.failureMark = target.failureMark;
  ticket.continuation = continuation;
  ticket.version = record.profile.v1Only ? SnmpVersion::kV1 : settings.version;
  ticket.fallbackToV1 = v1Retries >= 0 && ticket.version == SnmpVersion::kV2c;
  ticket.v1Retries = static_cast<uint32_t>(std::max(v1Retries, 0));
  ticket.walk = pduType == kSnmpPduWalk;
  if (ticket.walk) {
    const bool bulk = ticket.version != SnmpVersion::kV1 && record.profile.bulk != kBulkRefused;
    ticket.type = bulk ? SnmpPduType::kGetBulk : SnmpPduType::kGetNext;
  } else {
    ticket.type = static_cast<SnmpPduType>(pduType);
  }
  ticket.community.assign(community);
  ticket.oid = *oid;
  ticket.timeoutMs = SnmpScaledMs(timeoutCs * 10);
  ticket.retries = retries;
  if (ticket.type == SnmpPduType::kGetBulk) {
    ticket.repetitions = WithinProfile(FirstRepetitions(*oid), record.profile);
  }
  if (!continuation) record.walkEnd = kWalkEndedNormally;
  if (!BudgetAllows(record)) return fail(kSnmpStepSend);
  return Transmit(std::move(ticket), id);
}

int SnmpChannel::Transmit(SnmpTicket ticket, uint32_t id) {
  SnmpRequestState& record = *ticket.request;
  if (!session_ || closing_) {
    platform::SetLastError(platform::kErrorInvalidHandle);
    record.state = kSnmpNotSent;
    return kSnmpStepSend;
  }
  // Pending, and the event reset, before the request leaves: an answer may come at once. The
  // request is built from the ticket in its place: the transport copies what it needs while the
  // lock keeps the answer's callback out.
  record.state = kSnmpPending;
  event_.Reset();
  ticket.sentAt = Clock::now();
  const SnmpTicket& held = tickets_[id] = std::move(ticket);
  platform::SnmpVarBind varbind{held.oid, platform::SnmpEmptyValue(SnmpSyntax::kNull)};
  platform::SnmpRequest request;
  request.destination = held.destination;
  request.version = held.version;
  request.community = held.community;
  request.type = held.type;
  request.requestId = id;
  request.varbinds = {&varbind, 1};
  request.timeoutMs = held.timeoutMs;
  request.retries = held.retries;
  request.maxRepetitions = held.repetitions;
  Touch();
  const int sent = session_->Send(request);
  if (sent == platform::kSnmpSendOk) return kSnmpSent;
  tickets_.erase(id);
  record.state = kSnmpNotSent;
  return sent == platform::kSnmpSendEncodeFailed ? kSnmpStepPdu : kSnmpStepSend;
}

bool SnmpChannel::Resend(SnmpTicket ticket) {
  SnmpRequestState& record = *ticket.request;
  if (!BudgetAllows(record)) return false;
  const uint32_t before = record.requestId;
  const uint32_t id = ++counter_;
  record.requestId = id;
  if (Transmit(std::move(ticket), id) == kSnmpSent) return true;
  record.requestId = before;
  record.state = kSnmpPending;
  return false;
}

void SnmpChannel::Cancel(SnmpRequestState& request) {
  std::lock_guard lock(mutex);
  if (request.requestId != 0) {
    if (session_) session_->Cancel(request.requestId);
    tickets_.erase(request.requestId);
  }
  request.requestId = 0;
}

void SnmpChannel::OnReply(const platform::SnmpReply& reply, void* context) {
  SnmpChannel& channel = *static_cast<SnmpChannel*>(context);
  std::lock_guard lock(channel.mutex);
  if (channel.closing_ || !channel.callback_) return;
  const auto it = channel.tickets_.find(reply.requestId);
  if (it == channel.tickets_.end()) return;  // cancelled while the answer was on its way
  SnmpTicket ticket = std::move(it->second);
  channel.tickets_.erase(it);
  channel.Touch();
  const bool held = ticket.request->requestId == reply.requestId;

  if (reply.outcome == platform::SnmpOutcome::kAnswer) {
    channel.OnAnswer(ticket, reply);
    return;
  }
  if (ticket.type == SnmpPduType::kGetBulk && held && channel.AfterBulkSilence(ticket)) return;
  // An agent that keeps quiet in v2c may speak v1 only.
  if (ticket.fallbackToV1 && held) {
    ticket.fallbackToV1 = false;
    ticket.retries = ticket.v1Retries;
    ticket.version = SnmpVersion::kV1;
    if (channel.Resend(ticket)) return;
  }
  SnmpCallbackArgs args;
  args.error = kSnmpErrorNoAnswer;
  args.requestId = reply.requestId;
  args.request = ticket.request;
  args.failureMark = ticket.failureMark;
  args.agent = reply.destination;
  args.communityLength = reply.community.size();
  args.event = &channel.event_;
  args.handler = channel.handler_.load();
  channel.callback_(args);
}

void SnmpChannel::OnAnswer(SnmpTicket& ticket, const platform::SnmpReply& reply) {
  platform::SnmpPdu& pdu = reply.answer->pdu;
  const bool held = ticket.request->requestId == reply.requestId;
  if (held && reply.version == SnmpVersion::kV1 &&
      SnmpGetLayerSettings().version != reply.version) {
    ticket.request->profile.v1Only = true;
  }
  if (ticket.type == SnmpPduType::kGetBulk && held) {
    SnmpAgentProfile& profile = ticket.request->profile;
    if (pdu.errorStatus == platform::kSnmpTooBig && ticket.repetitions > 1) {
      // An agent that cannot fit the rows asked for in its answer gets asked for fewer.
      ticket.repetitions /= 2;
      ticket.repetitionCap = ticket.repetitions;
      if (Resend(ticket)) return;
    } else if (pdu.errorStatus != platform::kSnmpNoError) {
      // An agent that refuses GETBULK (old firmware, small embedded agents): the same row with
      // GETNEXT, and the rest of the walk so.
      if (profile.bulk != kBulkUsable) profile.bulk = kBulkRefused;
      ticket.type = SnmpPduType::kGetNext;
      ticket.nextOnly = true;
      ticket.repetitions = 0;
      if (Resend(ticket)) return;
    } else {
      profile.bulk = kBulkUsable;
      profile.bulkSilences = 0;
    }
  }
  if (held && ticket.walk && pdu.errorStatus == platform::kSnmpNoError) {
    LearnPace(ticket.request->profile, ticket, pdu.varbinds.size());
  }

  SnmpCallbackArgs args;
  args.requestId = reply.requestId;
  args.request = ticket.request;
  args.failureMark = ticket.failureMark;
  args.agent = reply.destination;
  args.communityLength = reply.community.size();
  args.event = &event_;
  args.handler = handler_.load();
  SnmpAnswer answer;
  answer.requestId = reply.requestId;
  answer.request = ticket.request;
  answer.agent = reply.destination;
  answer.community = reply.community;
  answer.pdu = &pdu;
  answer.event = &event_;
  answer.slot = slot_;
  args.answer = &answer;

  if (ticket.type == SnmpPduType::kGet) {
    ExceptionsToErrorStatus(pdu);
    callback_(args);
    return;
  }
  if (pdu.errorStatus != platform::kSnmpNoError || pdu.varbinds.empty()) {
    args.walkEnded = V1EndOfMib(reply, ticket);
    callback_(args);
    return;
  }
  HandRows(ticket, reply, args, answer);
}

void SnmpChannel::HandRows(SnmpTicket& ticket, const platform::SnmpReply& reply,
                           SnmpCallbackArgs& args, SnmpAnswer& answer) {
  const platform::SnmpPdu& pdu = reply.answer->pdu;
  platform::SnmpPdu row;
  row.type = SnmpPduType::kResponse;
  const platform::SnmpOid* last = &ticket.oid;
  uint32_t id = reply.requestId;
  size_t bytes = 0;
  size_t taken = 0;
  auto end = [&](uint8_t why, bool walkEnded, bool notMovingOn) {
    if (ticket.request->requestId == id) ticket.request->walkEnd = why;
    args.requestId = answer.requestId = id;
    args.walkEnded = walkEnded;
    args.walkNotMovingOn = notMovingOn;
    callback_(args);
  };

  for (const platform::SnmpVarBind& vb : pdu.varbinds) {
    if (vb.value.syntax == SnmpSyntax::kEndOfMibView) {
      end(kWalkEndedNormally, true, false);
      return;
    }
    if (!(*last < vb.name)) {
      end(kWalkNotMovingOn, false, true);
      return;
    }
    if (ticket.rows >= kSnmpWalkRowLimit) {
      end(kWalkCutByLimit, true, false);
      return;
    }
    ++ticket.rows;
    ++taken;
    bytes += RowBytes(vb);
    row.requestId = id;
    row.varbinds.assign(1, vb);
    args.requestId = answer.requestId = id;
    answer.pdu = &row;
    handOver_ = {true, ticket.request, false, 0};
    callback_(args);
    const RowHandOver handOver = handOver_;
    handOver_ = {};
    if (!handOver.continued) return;  // the handler ended the walk
    id = handOver.nextId;
    last = &vb.name;
  }

  // Every row taken and the walk goes on: ask for the rows after the last one, within the poll's
  // budget.
  if (!BudgetAllows(*ticket.request)) {
    end(kWalkCutByBudget, true, false);
    return;
  }
  ticket.oid = *last;
  ticket.continuation = true;
  const SnmpAgentProfile& profile = ticket.request->profile;
  if (ticket.walk) {
    // A walk that went on with GETNEXT after a silence tries GETBULK again, unless the agent is
    // known not to answer it.
    const bool bulk =
        !ticket.nextOnly && ticket.version != SnmpVersion::kV1 && profile.bulk != kBulkRefused;
    ticket.type = bulk ? SnmpPduType::kGetBulk : SnmpPduType::kGetNext;
  }
  if (ticket.type == SnmpPduType::kGetBulk) {
    const size_t rowBytes = taken == 0 ? OidBytes(*last) + 36 : bytes / taken;
    ticket.repetitions =
        WithinProfile(std::min(RepetitionsFor(rowBytes), ticket.repetitionCap), profile);
  } else {
    ticket.repetitions = 0;
  }
  if (Transmit(std::move(ticket), id) != kSnmpSent) event_.Set();
}

bool SnmpChannel::AfterBulkSilence(SnmpTicket& ticket) {
  SnmpAgentProfile& profile = ticket.request->profile;
  const int32_t fewer = std::max(1, ticket.repetitions / 8);
  profile.rowsInTime = static_cast<uint16_t>(
      profile.rowsInTime == 0 ? fewer : std::min<int32_t>(profile.rowsInTime, fewer));
  if (profile.bulk != kBulkUsable && ++profile.bulkSilences >= 2) profile.bulk = kBulkRefused;
  if (profile.bulk != kBulkUsable) {
    // Not known to answer GETBULK at all: a GETNEXT of the same row tells, and the walk goes on.
    ticket.type = SnmpPduType::kGetNext;
    ticket.repetitions = 0;
    return Resend(ticket);
  }
  if (ticket.repetitions <= 1) return false;
  ticket.repetitions = fewer;
  return Resend(ticket);
}

uint32_t SnmpWaitSilence(const SnmpChannel& channel, const platform::StopEvent& event, uint32_t ms,
                         SnmpPollBudget* budget) {
  const auto limit = std::chrono::milliseconds(SnmpScaledMs(ms));
  for (;;) {
    if (budget != nullptr && SnmpBudgetSpentNow(*budget)) return kSnmpWaitTimedOut;
    const Clock::duration left = channel.LastActivity() + limit - Clock::now();
    auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // A poll with a budget looks at it now and then: a stop or its end comes between answers.
    if (budget != nullptr) leftMs = std::min<decltype(leftMs)>(leftMs, kBudgetLookMs);
    const uint32_t result = event.Wait(leftMs > 0 ? static_cast<int>(leftMs) : 0);
    if (result == platform::kErrorSuccess) return kSnmpWaitSignalled;
    if (result != platform::kErrorWaitTimeout) return kSnmpWaitFailed;
    if (channel.LastActivity() + limit <= Clock::now()) return kSnmpWaitTimedOut;
  }
}

}  // namespace kestrin::detail

namespace kestrin {

bool SnmpBudgetSpentNow(SnmpPollBudget& budget) {
  if (budget.spent.load() != kBudgetLeft) return true;
  if (budget.stopRequested != nullptr && budget.stopRequested()) {
    budget.spent = kBudgetStopped;
  } else if (std::chrono::steady_clock::now() >= budget.deadline) {
    budget.spent = kBudgetTime;
  } else if (budget.requestsLeft.load() == 0) {
    budget.spent = kBudgetRequests;
  }
  return budget.spent.load() != kBudgetLeft;
}

bool SnmpBudgetTake(SnmpPollBudget& budget) {
  if (SnmpBudgetSpentNow(budget)) return false;
  budget.requestsLeft.fetch_sub(1);
  return true;
}

}  // namespace kestrin
