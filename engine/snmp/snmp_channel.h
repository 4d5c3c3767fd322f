#pragma once
// One SNMP session of the engine (the shared session or a slot) over the platform transport:
// its lock, its requests in flight and the way answers reach its callback. Internal to the
// request layer.
//
// Two ways of asking. Send hands a request to the transport and returns: its answer or its
// failure reaches the session callback on the reactor thread (the description sweeps, which ask
// every record at once). Exchange asks and waits on the calling thread, and hands the answer's
// rows to a row handler there (the hub poll, the printer, UPS and host-resource polls): a walk of
// a column is one call, which owns every request of the walk and returns the rows read and why the
// walk ended.
//
// Walks. A walk goes to a v2c agent as GETBULK and to a v1 agent as GETNEXT; the handler sees one
// row at a time either way. Every row must name an OID greater than the one before; the first
// that does not ends the walk as the agent's error. No walk reads more than kSnmpWalkRowLimit
// rows.
//
// What a walk learns of the agent lives in the record's SnmpAgentProfile and outlasts the walk:
// whether the agent answers GETBULK, and its pace (snmp_pace.h): the size of answer it sends and
// the rows it answers within the time-out. What each request asks after the agent's answer,
// silence, tooBig or refusal of the one before is one rule (snmp_next_request.h). The time each
// answer takes sets the rows of the next request, so a slow agent pays one time-out per search
// and a lost datagram costs one request, not the rows of the rest of the walk.
//
// SNMPv1. A sweep's request that a v2c agent leaves unanswered is asked once more in v1. An agent
// that answers only that is not yet taken for a v1 agent (two lost datagrams look the same): its
// first exchange in v2c that goes unanswered is asked in v1 too, and only an answer there makes
// it one (SnmpAgentProfile::v1Only), asked in v1 from then on. A v1 agent answers the first
// GETNEXT of an empty column at the end of its MIB with noSuchName: for a walk that is an empty
// column.
//
// Retries. An exchange's request waits at most the record's time-out; within it, it is sent again
// with the same id as TCP resends (snmp_resend.h): after about the time the agent's answers take,
// then twice as long each time until the time-out, so that a lost datagram costs about an
// answer's time, a burst of loss about the burst, and a late answer to any try counts. A request
// left unanswered for the whole time-out is asked once more (snmp_next_request.h); two in a row
// end the record's poll (its budget says kBudgetSilent), so a silent agent costs about two
// time-outs.
//
// Budgets. A record may carry an SnmpPollBudget: every request sent for it counts, and once the
// requests or the time are spent, or a stop is asked for, its exchange ends where it stands.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/snmp/snmp_request.h"
#include "platform/snmp/snmp_session.h"

namespace kestrin::detail {

// What a request in flight was sent as, so that the channel can send it again (in v1, with
// fewer rows) or ask for the rows after its answer.
struct SnmpTicket {
  SnmpRequestState* request = nullptr;
  uint8_t* failureMark = nullptr;
  bool exchange = false;  // asked by Exchange: its reply goes to the waiting thread
  // A sweep's request: unanswered in its version, ask once more in the other.
  bool otherVersionAfterSilence = false;
  uint32_t otherRetries = 0;  // the retries of that question
  platform::SnmpPduType type = platform::SnmpPduType::kGet;
  platform::SnmpVersion version = platform::SnmpVersion::kV2c;
  platform::SnmpEndpoint destination;
  std::string community;
  platform::SnmpOid oid;  // the OID asked; a walk's answers must lie past it
  uint32_t timeoutMs = 0;
  uint32_t retries = 0;
  // The wait after the request's first try before it goes again (snmp_resend.h); each try after
  // waits twice the one before, and the request times out spanMs after it first left: an
  // exchange's asking its time-out, a sweep's question the time-out of each of its tries. 0:
  // every try waits timeoutMs.
  uint32_t resendMs = 0;
  uint32_t spanMs = 0;
  int32_t repetitions = 0;  // GETBULK: the rows asked for
  std::chrono::steady_clock::time_point sentAt;
};

class SnmpChannel {
 public:
  // counter is the session's request counter, event its completion event, handler the place
  // its response handler is kept (none for a session that only asks exchanges).
  SnmpChannel(std::atomic<uint32_t>& counter, platform::StopEvent& event,
              const std::atomic<SnmpResponseHandler>* handler);
  // Closes first, so that no callback runs while the members go.
  ~SnmpChannel();
  SnmpChannel(const SnmpChannel&) = delete;
  SnmpChannel& operator=(const SnmpChannel&) = delete;

  // 0, or 1 with the thread's last error set when the transport session cannot be made.
  int Open(SnmpSessionCallback callback);
  // Drops every request in flight; returns once no callback of the session runs.
  void Close();
  bool IsOpen();

  // Sends a GET or GETNEXT for target to its address on the layer's port. oid is null when its
  // text did not convert. otherRetries, when not negative, asks an agent that does not answer
  // once more in the other version (v1, or v2c where the agent was taken to speak only v1), with
  // so many retries; the layer set to v1 asks in v1 alone. Such a sweep's question goes again as
  // an exchange's request does (snmp_resend.h), its tries within the time-out of each. Returns an
  // SnmpSendStep.
  int Send(const SnmpTarget& target, std::string_view community, const platform::SnmpOid* oid,
           uint32_t pduType, uint32_t timeoutCs, uint32_t retries, int32_t otherRetries = -1);

  // Asks on the calling thread and waits: a GET or a GETNEXT, whose row goes to `row`, or a walk
  // of a column, whose rows go to `row` one by one until it returns false or the column ends.
  // Each request waits the exchange's time-out, sent again within it as the agent's times say;
  // the wait gives up once the session was silent for the exchange's wait. A request that goes
  // unanswered reaches the session callback as a failure (it logs it). The record's state and
  // request id end as a callback's would leave them.
  SnmpExchangeResult Exchange(const SnmpExchange& exchange, const SnmpRowHandler& row);

  // When the session last sent a request or took an answer: a wait limits the silence since.
  std::chrono::steady_clock::time_point LastActivity() const;

  // Held while the callback and the handler of a sent request run, and by every sender.
  std::recursive_mutex mutex;

 private:
  // An exchange's reply, handed from the reactor thread to the thread that waits for it.
  struct ExchangeReply {
    uint32_t requestId = 0;  // 0: none waiting
    platform::SnmpOutcome outcome = platform::SnmpOutcome::kTimeout;
    platform::SnmpVersion version = platform::SnmpVersion::kV2c;
    std::chrono::steady_clock::time_point sentAt;
    // When the reactor took it: the answer's time, whenever the waiting thread wakes.
    std::chrono::steady_clock::time_point receivedAt;
    uint32_t resends = 0;  // the retries of the request that had gone out before the reply came
    platform::SnmpPdu pdu;
  };

  static void OnReply(const platform::SnmpReply& reply, void* context);
  void OnAnswer(SnmpTicket& ticket, const platform::SnmpReply& reply);
  // Fills the ticket of a first request for target: its destination, version, type and OID.
  // Returns an SnmpSendStep.
  int Prepare(const SnmpTarget& target, std::string_view community, const platform::SnmpOid* oid,
              uint32_t pduType, uint32_t timeoutCs, uint32_t retries, SnmpTicket& ticket);
  // Sends the ticket's request with the id given; the record must hold that id. Returns an
  // SnmpSendStep (the record's state is kSnmpNotSent when it is not kSnmpSent).
  int Transmit(SnmpTicket ticket, uint32_t id);
  // Sends the ticket's request again with a new id, for a record that still waits for it.
  bool Resend(SnmpTicket ticket);
  // Waits for the reply to the exchange's request `id`: true with it in `reply`, false when the
  // wait gave up (the request is then cancelled).
  bool AwaitReply(SnmpRequestState& record, uint32_t id, uint32_t waitMs, ExchangeReply& reply);
  // The exchange's request went unanswered: the session callback hears of it.
  void ReportNoAnswer(const SnmpTicket& ticket, uint32_t id);
  SnmpResponseHandler Handler() const { return handler_ != nullptr ? handler_->load() : nullptr; }
  void Touch();

  std::atomic<uint32_t>& counter_;
  platform::StopEvent& event_;
  const std::atomic<SnmpResponseHandler>* handler_;
  std::atomic<std::chrono::steady_clock::rep> lastActivity_{0};
  // Guarded by mutex:
  std::unique_ptr<platform::SnmpSession> session_;
  SnmpSessionCallback callback_ = nullptr;
  std::unordered_map<uint32_t, SnmpTicket> tickets_;
  bool closing_ = false;
  ExchangeReply reply_;
};

// A v2c exception in a GET's answer stands for the variable: it counts as an error status, as
// noSuchName does in v1.
void SnmpExceptionsToErrorStatus(platform::SnmpPdu& pdu);
// What an answer tells of the agent's versions, where the layer asks in v2c: one that answers a
// v2c question in v1, or a v1 question asked because the same in v2c went unanswered after the
// sweep's had too (`confirmed`), speaks v1 only and is asked so from then on; one that answered
// only the sweep's v1 question may; one that answers in v2c speaks v2c, whatever was learnt
// before.
void NoteVersion(SnmpAgentProfile& profile, platform::SnmpVersion asked,
                 platform::SnmpVersion answered, bool confirmed);
// The microseconds from a request's try to its answer, for the answer's time.
uint64_t MicrosecondsBetween(std::chrono::steady_clock::time_point sentAt,
                             std::chrono::steady_clock::time_point answeredAt);
// Whether a request may go out for the record under its poll's budget (and counts it).
bool SnmpBudgetAllows(SnmpRequestState& record);

// Waits on a channel's completion event until it is set or the channel has been silent (no
// request sent, no answer taken) for a duration of the design: kSnmpWaitSignalled,
// kSnmpWaitTimedOut, or kSnmpWaitFailed (no event).
// With a budget, the wait also ends (timed out) once the budget is spent: its time is up or a stop
// came.
uint32_t SnmpWaitSilence(const SnmpChannel& channel, const platform::StopEvent& event, uint32_t ms,
                         SnmpPollBudget* budget = nullptr);

}  // namespace kestrin::detail
