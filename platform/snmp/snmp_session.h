#pragma once
// SNMP over UDP: sessions of one socket each, served by one reactor thread for the whole process.
//
// A request is sent with the id its caller chose; the session keeps its encoded bytes, resends
// the same bytes on each retry and calls the session's callback exactly once per request: with
// the answer, or with a time-out after the last retry. A request that is cancelled, or that is
// still pending when the session closes, gets no callback. Since every try carries the same id, an
// answer to any of them answers the request.
//
// Retries come after a fixed time-out each, or, for a request given a span, sooner and sooner
// apart no more: each waits twice the one before, and the request times out once its span has
// passed since it first left, whatever tries it has left (a lost datagram is sent again after
// about a round trip, and the span is the longest the request waits).
//
// An answer counts only when it is a Response with the request's id, comes from the address and
// port the request went to and carries the request's version and community. Everything else
// (duplicates, unknown ids, other PDUs, datagrams that do not decode) is dropped.
//
// Callbacks run on the reactor thread, one at a time. They may send, cancel, and close sessions,
// their own included. The reactor thread never waits: a send or resend from it that meets a full
// socket buffer fails at once (a first send returns kSnmpSendFailed; a resend counts as a lost
// datagram), and no session lock is held while a datagram is sent.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/snmp/snmp_types.h"

namespace kestrin::platform {

inline constexpr uint16_t kSnmpAgentPort = 161;

// An IPv4 address (host byte order) and UDP port.
struct SnmpEndpoint {
  uint32_t address = 0;
  uint16_t port = kSnmpAgentPort;
  bool operator==(const SnmpEndpoint&) const = default;
};

// Parses a strict dotted quad ("192.0.2.1"). False for anything else.
bool SnmpEndpointFromText(std::string_view text, uint16_t port, SnmpEndpoint& out);
// "a.b.c.d" of the address.
std::string SnmpEndpointText(const SnmpEndpoint& endpoint);

struct SnmpRequest {
  SnmpEndpoint destination;
  SnmpVersion version = SnmpVersion::kV2c;
  std::string_view community;
  SnmpPduType type = SnmpPduType::kGet;
  uint32_t requestId = 0;
  std::span<const SnmpVarBind> varbinds;
  uint32_t timeoutMs = 5000;  // per try; with a span, the wait after the first try
  uint32_t retries = 0;       // further tries after the first
  // 0: every try waits timeoutMs. Else the request's whole wait: each retry waits twice the try
  // before it, and the time-out comes spanMs after the first try left.
  uint32_t spanMs = 0;
  void* context = nullptr;  // handed back with the reply
  // GETBULK only: they take the places of error-status and error-index on the wire.
  int32_t nonRepeaters = 0;
  int32_t maxRepetitions = 0;
};

enum class SnmpOutcome : uint8_t { kAnswer, kTimeout };

// What the session callback receives. Everything but answer describes the request.
struct SnmpReply {
  SnmpOutcome outcome = SnmpOutcome::kTimeout;
  uint32_t requestId = 0;
  SnmpPduType requestType = SnmpPduType::kGet;
  SnmpVersion version = SnmpVersion::kV2c;
  SnmpEndpoint destination;
  std::string_view community;
  void* context = nullptr;
  // The decoded Response (kAnswer only). It lives until the callback returns; the callback may
  // change it.
  SnmpMessage* answer = nullptr;
  // How many retries of the request had gone out when the reply came: an answer may be the
  // agent's to any of them.
  uint32_t resends = 0;
  // When the last try of the request left: an answer came no sooner after it.
  std::chrono::steady_clock::time_point lastSentAt;
};

using SnmpReplyCallback = void (*)(const SnmpReply& reply, void* sessionContext);

// Results of SnmpSession::Send besides 0.
enum SnmpSendError : int {
  kSnmpSendOk = 0,
  kSnmpSendEncodeFailed = 1,  // the request cannot be put into one datagram
  kSnmpSendFailed = 2,        // the socket refused it; the thread's last error says why
  kSnmpSendClosed = 3,        // the session is closed
  kSnmpSendDuplicateId = 4,   // a request with that id is still pending
};

namespace detail {
class SnmpSessionCore;
}

class SnmpSession {
 public:
  // Opens a UDP socket bound to an ephemeral port. Returns null with the thread's last error set
  // when the socket cannot be made.
  static std::unique_ptr<SnmpSession> Open(SnmpReplyCallback callback, void* sessionContext);

  ~SnmpSession();
  SnmpSession(const SnmpSession&) = delete;
  SnmpSession& operator=(const SnmpSession&) = delete;

  // Encodes and sends the request, then keeps it pending until its answer or time-out.
  int Send(const SnmpRequest& request);

  // Drops a pending request; true when it was still pending (no callback will come for it).
  bool Cancel(uint32_t requestId);

  // Drops every pending request and closes the socket. Returns once no callback of this session
  // is running (when called from inside one of its own callbacks, returns at once). Idempotent.
  void Close();

  // The local port the session's socket is bound to.
  uint16_t LocalPort() const;

  // Made by Open only.
  explicit SnmpSession(std::shared_ptr<detail::SnmpSessionCore> core);

 private:
  std::shared_ptr<detail::SnmpSessionCore> core_;
};

// Starts the reactor ahead of the first session (the engine does this at start-up). Sessions
// start it themselves when needed. 0, or the Windows error that kept the thread from starting.
uint32_t SnmpStartup();
// Releases what SnmpStartup holds; the reactor stops once no session is open either.
void SnmpCleanup();

}  // namespace kestrin::platform
