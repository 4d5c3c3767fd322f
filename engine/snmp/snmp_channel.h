#pragma once
// One SNMP session of the engine (the shared session or a slot) over the platform transport:
// its lock, its requests in flight and the way answers reach its callback. Internal to the
// request layer.
//
// Walks. A walk asked with kSnmpPduWalk goes to a v2c agent as GETBULK and to a v1 agent as
// GETNEXT; either way the handler sees one row per answer and continues the walk row by row
// (SnmpSwitchNext and its kin). Rows of one GETBULK answer after the first are handed on at
// once: the continuation the handler asks for takes the next id, and only after the last row
// of the answer does a request leave for the rows after it. Every row must name an OID greater
// than the one before; the first that does not ends the walk as the agent's error. No walk
// reads more than kSnmpWalkRowLimit rows.
//
// What a walk learns of the agent lives in the record's SnmpAgentProfile and outlasts the walk:
// whether the agent answers GETBULK, and how many rows fit in one answer within the time-out.
// An agent that answers a GETBULK with tooBig is asked for half the rows. One that leaves a
// GETBULK unanswered is asked with GETNEXT while it is not known to answer GETBULK (a second
// GETBULK left unanswered around an answered GETNEXT marks it as one that does not), else for an
// eighth of the rows; an error status other than tooBig is asked again with GETNEXT. Once a
// GETBULK went unanswered, the time each answer takes sets the rows of the next request, so a
// slow agent pays one time-out per search and a lost datagram costs one request, not the rows of
// the rest of the walk.
//
// SNMPv1. A sweep's request that a v2c agent leaves unanswered is asked once more in v1; a
// record whose agent answered in v1 is asked in v1 from then on (SnmpAgentProfile::v1Only). A
// v1 agent answers the first GETNEXT of an empty column at the end of its MIB with noSuchName:
// for a walk that is an empty column.
//
// Budgets. A record may carry an SnmpPollBudget: every request sent for it counts, and once the
// requests or the time are spent, or a stop is asked for, its walk ends where it stands.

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
  bool continuation = false;  // a later request of a walk
  bool walk = false;          // asked as a walk (kSnmpPduWalk)
  bool nextOnly = false;      // the agent refused this walk's GETBULK: the rest goes by GETNEXT
  bool fallbackToV1 = false;  // a sweep's request: unanswered in v2c, ask once more in v1
  uint32_t v1Retries = 0;     // the retries of that v1 question
  platform::SnmpPduType type = platform::SnmpPduType::kGet;
  platform::SnmpVersion version = platform::SnmpVersion::kV2c;
  platform::SnmpEndpoint destination;
  std::string community;
  platform::SnmpOid oid;  // the OID asked; a walk's answers must lie past it
  uint32_t timeoutMs = 0;
  uint32_t retries = 0;
  int32_t repetitions = 0;  // GETBULK: the rows asked for
  // The most rows the agent managed in one answer: lowered when it answered tooBig.
  int32_t repetitionCap = kSnmpBulkMaxRepetitions;
  uint32_t rows = 0;  // rows the walk has read so far
  std::chrono::steady_clock::time_point sentAt;
};

class SnmpChannel {
 public:
  // counter is the session's request counter, event its completion event, handler the place
  // its response handler is kept.
  SnmpChannel(uint32_t slot, std::atomic<uint32_t>& counter, platform::StopEvent& event,
              std::atomic<SnmpResponseHandler>& handler);
  // Closes first, so that no callback runs while the members go.
  ~SnmpChannel();
  SnmpChannel(const SnmpChannel&) = delete;
  SnmpChannel& operator=(const SnmpChannel&) = delete;

  // 0, or 1 with the thread's last error set when the transport session cannot be made.
  int Open(SnmpSessionCallback callback);
  // Drops every request in flight; returns once no callback of the session runs.
  void Close();
  bool IsOpen();

  // Sends a request for target. A continuation goes to the agent and community given; a first
  // request to the target's address on the layer's port. oid is null when its text did not
  // convert. v1Retries, when not negative, asks a v2c agent that does not answer once more in
  // v1, with so many retries. Returns an
  // SnmpSendStep.
  int Send(const SnmpTarget& target, std::string_view community, const platform::SnmpOid* oid,
           uint32_t pduType, uint32_t timeoutCs, uint32_t retries, bool continuation,
           const platform::SnmpEndpoint* agent, int32_t v1Retries = -1);

  // The waiting thread gave up on the record's request: cancel it and clear the record's id, so
  // that its answer, if it still comes, is dropped whole.
  void Cancel(SnmpRequestState& request);

  // When the session last sent a request or took an answer: a wait limits the silence since.
  std::chrono::steady_clock::time_point LastActivity() const;

  // Held while the callback, the handler and its parsers run, and by every sender.
  std::recursive_mutex mutex;

 private:
  // The row of a GETBULK answer being handed to the handler, and the continuation it asked for.
  struct RowHandOver {
    bool active = false;
    SnmpRequestState* request = nullptr;
    bool continued = false;
    uint32_t nextId = 0;
  };

  static void OnReply(const platform::SnmpReply& reply, void* context);
  void OnAnswer(SnmpTicket& ticket, const platform::SnmpReply& reply);
  // Hands a walk's rows to the callback one at a time, then asks for the rows after them.
  void HandRows(SnmpTicket& ticket, const platform::SnmpReply& reply, SnmpCallbackArgs& args,
                SnmpAnswer& answer);
  // Sends the ticket's request with the id given; the record must hold that id. Returns an
  // SnmpSendStep (the record's state is kSnmpNotSent when it is not kSnmpSent).
  int Transmit(SnmpTicket ticket, uint32_t id);
  // Sends the ticket's request again with a new id, for a record that still waits for it.
  bool Resend(SnmpTicket ticket);
  // A GETBULK went unanswered: notes it in the agent's profile and asks again with GETNEXT or
  // fewer rows. False when nothing more is asked (the request then failed).
  bool AfterBulkSilence(SnmpTicket& ticket);
  void Touch();

  const uint32_t slot_;
  std::atomic<uint32_t>& counter_;
  platform::StopEvent& event_;
  std::atomic<SnmpResponseHandler>& handler_;
  std::atomic<std::chrono::steady_clock::rep> lastActivity_{0};
  // Guarded by mutex:
  std::unique_ptr<platform::SnmpSession> session_;
  SnmpSessionCallback callback_ = nullptr;
  std::unordered_map<uint32_t, SnmpTicket> tickets_;
  bool closing_ = false;
  RowHandOver handOver_;
};

// Waits on a channel's completion event until it is set or the channel has been silent (no
// request sent, no answer taken) for a duration of the design: kSnmpWaitSignalled,
// kSnmpWaitTimedOut, or kSnmpWaitFailed (no event).
// With a budget, the wait also ends (timed out) once the budget is spent: its time is up or a stop
// came.
uint32_t SnmpWaitSilence(const SnmpChannel& channel, const platform::StopEvent& event, uint32_t ms,
                         SnmpPollBudget* budget = nullptr);

}  // namespace kestrin::detail
