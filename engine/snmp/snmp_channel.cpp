#include "engine/snmp/snmp_channel.h"

#include <cstring>

#include "engine/snmp/snmp_layer.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin::detail {
namespace {

using platform::SnmpSyntax;

// The largest community a request carries.
constexpr size_t kMaxCommunity = 255;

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

// A walk ends normally at the end of the agent's MIB: endOfMibView in v2c, noSuchName in v1 on
// a continuation.
bool EndsWalk(const platform::SnmpReply& reply, const SnmpTicket& ticket) {
  if (reply.requestType != platform::SnmpPduType::kGetNext) return false;
  const platform::SnmpPdu& pdu = reply.answer->pdu;
  if (!pdu.varbinds.empty() && pdu.varbinds[0].value.syntax == SnmpSyntax::kEndOfMibView) {
    return true;
  }
  return ticket.continuation && reply.version == platform::SnmpVersion::kV1 &&
         pdu.errorStatus == platform::kSnmpNoSuchName;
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
}

bool SnmpChannel::IsOpen() {
  std::lock_guard lock(mutex);
  return session_ != nullptr;
}

int SnmpChannel::Send(const SnmpTarget& target, std::string_view community,
                      const platform::SnmpOid* oid, uint32_t pduType, uint32_t timeoutCs,
                      uint32_t retries, bool continuation, const platform::SnmpEndpoint* agent) {
  std::lock_guard lock(mutex);
  SnmpRequestState& record = *target.request;
  const uint32_t id = ++counter_;
  record.requestId = id;
  auto fail = [&](int step) {
    record.state = kSnmpNotSent;
    return step;
  };

  const SnmpLayerSettings settings = SnmpGetLayerSettings();
  platform::SnmpEndpoint destination;
  if (agent) {
    destination = *agent;
  } else {
    const char* text = target.ipText ? target.ipText : "";
    if (!platform::SnmpEndpointFromText({text, ::strnlen(text, 16)}, settings.agentPort,
                                        destination)) {
      return fail(kSnmpStepDestination);
    }
  }
  if (community.size() > kMaxCommunity) return fail(kSnmpStepContext);
  if (!oid || !platform::SnmpOidValid(*oid)) return fail(kSnmpStepOid);
  if (!session_ || closing_) {
    platform::SetLastError(platform::kErrorInvalidHandle);
    return fail(kSnmpStepSend);
  }

  platform::SnmpVarBind varbind{*oid, platform::SnmpEmptyValue(SnmpSyntax::kNull)};
  platform::SnmpRequest request;
  request.destination = destination;
  request.version = settings.version;
  request.community = community;
  request.type = static_cast<platform::SnmpPduType>(pduType);
  request.requestId = id;
  request.varbinds = {&varbind, 1};
  request.timeoutMs = SnmpScaledMs(timeoutCs * 10);
  request.retries = retries;

  // Pending, and the event reset, before the request leaves: an answer may come at once.
  record.state = kSnmpPending;
  event_.Reset();
  tickets_[id] = SnmpTicket{target.request, target.failureMark, continuation};
  const int sent = session_->Send(request);
  if (sent == platform::kSnmpSendOk) return kSnmpSent;
  tickets_.erase(id);
  return fail(sent == platform::kSnmpSendEncodeFailed ? kSnmpStepPdu : kSnmpStepSend);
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
  const SnmpTicket ticket = it->second;
  channel.tickets_.erase(it);

  SnmpCallbackArgs args;
  args.requestId = reply.requestId;
  args.request = ticket.request;
  args.failureMark = ticket.failureMark;
  args.agent = reply.destination;
  args.communityLength = reply.community.size();
  args.event = &channel.event_;
  args.handler = channel.handler_.load();
  SnmpAnswer answer;
  if (reply.outcome == platform::SnmpOutcome::kTimeout) {
    args.error = kSnmpErrorNoAnswer;
  } else {
    platform::SnmpPdu& pdu = reply.answer->pdu;
    args.walkEnded = EndsWalk(reply, ticket);
    if (!args.walkEnded) ExceptionsToErrorStatus(pdu);
    answer.requestId = reply.requestId;
    answer.request = ticket.request;
    answer.agent = reply.destination;
    answer.community = reply.community;
    answer.pdu = &pdu;
    answer.event = &channel.event_;
    answer.slot = channel.slot_;
    args.answer = &answer;
  }
  channel.callback_(args);
}

}  // namespace kestrin::detail
