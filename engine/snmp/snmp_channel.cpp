#include "engine/snmp/snmp_channel.h"

#include <algorithm>
#include <cstring>

#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/snmp_resend.h"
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

// The whole wait of a sweep's question of `retries` retries: each try's time-out.
uint32_t QuestionSpanMs(uint32_t timeoutMs, uint32_t retries) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{timeoutMs} * (uint64_t{retries} + 1), UINT32_MAX));
}

}  // namespace

void SnmpExceptionsToErrorStatus(platform::SnmpPdu& pdu) {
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

void NoteVersion(SnmpAgentProfile& profile, platform::SnmpVersion asked,
                 platform::SnmpVersion answered, bool confirmed) {
  if (SnmpGetLayerSettings().version == SnmpVersion::kV1) return;
  if (answered != SnmpVersion::kV1) {
    profile.v1Answers = false;
    profile.v1Only = false;
  } else if (asked != SnmpVersion::kV1 || confirmed) {
    profile.v1Only = true;
  } else {
    profile.v1Answers = true;
  }
}

uint64_t MicrosecondsBetween(Clock::time_point sentAt, Clock::time_point answeredAt) {
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(answeredAt - sentAt);
  return static_cast<uint64_t>(std::max<int64_t>(took.count(), 0));
}

bool SnmpBudgetAllows(SnmpRequestState& record) {
  return record.budget == nullptr || SnmpBudgetTake(*record.budget);
}

SnmpChannel::SnmpChannel(std::atomic<uint32_t>& counter, platform::StopEvent& event,
                         const std::atomic<SnmpResponseHandler>* handler)
    : counter_(counter), event_(event), handler_(handler) {}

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
  reply_ = {};
}

bool SnmpChannel::IsOpen() {
  std::lock_guard lock(mutex);
  return session_ != nullptr;
}

void SnmpChannel::Touch() { lastActivity_ = Clock::now().time_since_epoch().count(); }

Clock::time_point SnmpChannel::LastActivity() const {
  return Clock::time_point(Clock::duration(lastActivity_.load()));
}

int SnmpChannel::Prepare(const SnmpTarget& target, std::string_view community,
                         const platform::SnmpOid* oid, uint32_t pduType, uint32_t timeoutCs,
                         uint32_t retries, SnmpTicket& ticket) {
  const SnmpRequestState& record = *target.request;
  const SnmpLayerSettings settings = SnmpGetLayerSettings();
  const char* text = target.ipText ? target.ipText : "";
  if (!platform::SnmpEndpointFromText({text, ::strnlen(text, 16)}, settings.agentPort,
                                      ticket.destination)) {
    return kSnmpStepDestination;
  }
  if (community.size() > kMaxCommunity) return kSnmpStepContext;
  if (!oid || !platform::SnmpOidValid(*oid)) return kSnmpStepOid;

  ticket.request = target.request;
  ticket.failureMark = target.failureMark;
  // An exchange's requests take their form from SnmpFirstAsk and SnmpNextAsk.
  ticket.version = record.profile.v1Only ? SnmpVersion::kV1 : settings.version;
  ticket.type = static_cast<SnmpPduType>(pduType);
  ticket.community.assign(community);
  ticket.oid = *oid;
  ticket.timeoutMs = SnmpScaledMs(timeoutCs * 10);
  ticket.retries = retries;
  return kSnmpSent;
}

int SnmpChannel::Send(const SnmpTarget& target, std::string_view community,
                      const platform::SnmpOid* oid, uint32_t pduType, uint32_t timeoutCs,
                      uint32_t retries, int32_t otherRetries) {
  std::lock_guard lock(mutex);
  SnmpRequestState& record = *target.request;
  record.requestId = ++counter_;
  SnmpTicket ticket;
  // A walk is an exchange: its rows go to a row handler, not to the session callback.
  int step = pduType == kSnmpPduWalk
                 ? kSnmpStepPdu
                 : Prepare(target, community, oid, pduType, timeoutCs, retries, ticket);
  if (step == kSnmpSent && !SnmpBudgetAllows(record)) step = kSnmpStepSend;
  if (step != kSnmpSent) {
    record.state = kSnmpNotSent;
    return step;
  }
  ticket.otherVersionAfterSilence =
      otherRetries >= 0 && SnmpGetLayerSettings().version == SnmpVersion::kV2c;
  ticket.otherRetries = static_cast<uint32_t>(std::max(otherRetries, 0));
  if (otherRetries >= 0) {
    // A lost answer costs about an answer's time, not the time-out; the question still waits as
    // long in all as when every try waited the time-out.
    ticket.resendMs = SnmpResendMs(record.profile.pace, SnmpAskKindOf(ticket.type), 1, false,
                                   ticket.timeoutMs, SnmpScaledMs(kSnmpUntimedResendMs));
    ticket.spanMs = QuestionSpanMs(ticket.timeoutMs, ticket.retries);
  }
  return Transmit(std::move(ticket), record.requestId);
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
  if (held.resendMs != 0) {
    request.timeoutMs = held.resendMs;
    request.spanMs = held.spanMs;
  }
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
  if (!SnmpBudgetAllows(record)) return false;
  const uint32_t before = record.requestId;
  const uint32_t id = ++counter_;
  record.requestId = id;
  if (Transmit(std::move(ticket), id) == kSnmpSent) return true;
  record.requestId = before;
  record.state = kSnmpPending;
  return false;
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

  if (ticket.exchange) {
    // The thread that asked takes it from here.
    if (!held) return;
    ExchangeReply& handed = channel.reply_;
    handed.requestId = reply.requestId;
    handed.outcome = reply.outcome;
    handed.version = reply.version;
    handed.sentAt = ticket.sentAt;
    handed.receivedAt = Clock::now();
    handed.resends = reply.resends;
    handed.pdu = reply.answer != nullptr ? std::move(reply.answer->pdu) : platform::SnmpPdu{};
    channel.event_.Set();
    return;
  }
  if (reply.outcome == platform::SnmpOutcome::kAnswer) {
    channel.OnAnswer(ticket, reply);
    return;
  }
  // An agent that keeps quiet in v2c may speak v1 only; one taken to speak v1 only that keeps
  // quiet there may have been set to speak v2c since.
  if (ticket.otherVersionAfterSilence && held) {
    ticket.otherVersionAfterSilence = false;
    ticket.retries = ticket.otherRetries;
    if (ticket.spanMs != 0) ticket.spanMs = QuestionSpanMs(ticket.timeoutMs, ticket.retries);
    ticket.version = ticket.version == SnmpVersion::kV1 ? SnmpVersion::kV2c : SnmpVersion::kV1;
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
  args.handler = channel.Handler();
  channel.callback_(args);
}

void SnmpChannel::OnAnswer(SnmpTicket& ticket, const platform::SnmpReply& reply) {
  platform::SnmpPdu& pdu = reply.answer->pdu;
  if (ticket.request->requestId == reply.requestId) {
    SnmpAgentProfile& profile = ticket.request->profile;
    NoteVersion(profile, ticket.version, reply.version, false);
    SnmpResendAnswered(profile.pace, SnmpAskKindOf(ticket.type),
                       MicrosecondsBetween(ticket.sentAt, Clock::now()), reply.resends);
  }
  if (ticket.type == SnmpPduType::kGet) SnmpExceptionsToErrorStatus(pdu);

  SnmpCallbackArgs args;
  args.requestId = reply.requestId;
  args.request = ticket.request;
  args.failureMark = ticket.failureMark;
  args.agent = reply.destination;
  args.communityLength = reply.community.size();
  args.event = &event_;
  args.handler = Handler();
  SnmpAnswer answer;
  answer.requestId = reply.requestId;
  answer.request = ticket.request;
  answer.pdu = &pdu;
  answer.event = &event_;
  args.answer = &answer;
  callback_(args);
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
  }
  return budget.spent.load() != kBudgetLeft;
}

bool SnmpBudgetTake(SnmpPollBudget& budget) {
  if (SnmpBudgetSpentNow(budget)) return false;
  // The last request's answer is still waited for: the requests are spent only when one more is
  // asked for.
  if (budget.requestsLeft.load() == 0) {
    budget.spent = kBudgetRequests;
    return false;
  }
  budget.requestsLeft.fetch_sub(1);
  return true;
}

}  // namespace kestrin
