#pragma once
// The state of one SNMP session: its socket, its pending requests and its callback. Internal to
// platform/snmp; callers use SnmpSession.

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/snmp/snmp_reactor.h"
#include "platform/snmp/snmp_session.h"

namespace kestrin::platform::detail {

struct SnmpPending {
  SnmpEndpoint destination;
  SnmpVersion version = SnmpVersion::kV2c;
  SnmpPduType type = SnmpPduType::kGet;
  std::string community;
  std::vector<uint8_t> bytes;  // the encoded request, resent as it is on each retry
  uint32_t timeoutMs = 0;      // the wait after the last try sent
  uint32_t retriesLeft = 0;
  uint32_t resends = 0;            // retries sent so far
  bool doubling = false;           // each retry waits twice the try before it, until the deadline
  SnmpClock::time_point deadline;  // a request with a span times out here
  SnmpClock::time_point lastSentAt;
  void* context = nullptr;
  uint64_t sequence = 0;
};

class SnmpSessionCore {
 public:
  SnmpSessionCore(std::shared_ptr<SnmpReactor> reactor, UniqueFd fd, SnmpReplyCallback callback,
                  void* context);

  int Send(const SnmpRequest& request);
  bool Cancel(uint32_t requestId);
  void Close();

  // Reactor thread only.
  void OnReadable(std::vector<uint8_t>& buffer, SnmpMessage& scratch);
  void OnTimer(uint32_t requestId, uint64_t sequence);

  uint64_t key = 0;
  uint16_t localPort = 0;

 private:
  void Deliver(const SnmpReply& reply);
  bool SendBytes(const std::vector<uint8_t>& bytes, const SnmpEndpoint& to);

  const std::shared_ptr<SnmpReactor> reactor_;
  const UniqueFd fd_;
  const SnmpReplyCallback callback_;
  void* const context_;

  std::mutex pendingMutex_;  // guards pending_, nextSequence_ and the closed_ transition
  std::unordered_map<uint32_t, SnmpPending> pending_;
  uint64_t nextSequence_ = 1;
  std::atomic<bool> closed_{false};

  std::mutex callbackMutex_;  // held while a callback of this session runs
};

}  // namespace kestrin::platform::detail
