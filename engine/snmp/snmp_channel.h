#pragma once
// One SNMP session of the engine (the shared session or a slot) over the platform transport:
// its lock, its requests in flight and the way answers reach its callback. Internal to the
// request layer.

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "engine/snmp/snmp_request.h"
#include "platform/snmp/snmp_session.h"

namespace kestrin::detail {

struct SnmpTicket {
  SnmpRequestState* request = nullptr;
  uint8_t* failureMark = nullptr;
  bool continuation = false;  // a GETNEXT sent by a walk's continuation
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
  // convert. Returns an SnmpSendStep.
  int Send(const SnmpTarget& target, std::string_view community, const platform::SnmpOid* oid,
           uint32_t pduType, uint32_t timeoutCs, uint32_t retries, bool continuation,
           const platform::SnmpEndpoint* agent);

  // The waiting thread gave up on the record's request: cancel it and clear the record's id, so
  // that its answer, if it still comes, is dropped whole.
  void Cancel(SnmpRequestState& request);

  // Held while the callback, the handler and its parsers run, and by every sender.
  std::recursive_mutex mutex;

 private:
  static void OnReply(const platform::SnmpReply& reply, void* context);

  const uint32_t slot_;
  std::atomic<uint32_t>& counter_;
  platform::StopEvent& event_;
  std::atomic<SnmpResponseHandler>& handler_;
  // Guarded by mutex:
  std::unique_ptr<platform::SnmpSession> session_;
  SnmpSessionCallback callback_ = nullptr;
  std::unordered_map<uint32_t, SnmpTicket> tickets_;
  bool closing_ = false;
};

}  // namespace kestrin::detail
