#pragma once
// One request at a time, waited for on the calling thread: for callers that have nothing else to
// do meanwhile (the manager's SET of a port, tools, tests).

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/snmp/snmp_session.h"

namespace kestrin::platform {

class SnmpBlockingSession {
 public:
  // Null, with the thread's last error set, when the socket cannot be made.
  static std::unique_ptr<SnmpBlockingSession> Open();

  // Sends the request and waits for its answer: true with answer filled; false when none came
  // after the time-out and retries (thread's last error kErrorTimeout) or the request could not
  // be sent (the error of the send).
  bool Exchange(const SnmpRequest& request, SnmpMessage& answer);

 private:
  static void OnReply(const SnmpReply& reply, void* context);

  std::unique_ptr<SnmpSession> session_;
  std::mutex mutex_;  // guards done_, answered_, answer_
  std::condition_variable finished_;
  bool done_ = false;
  bool answered_ = false;
  SnmpMessage answer_;
};

}  // namespace kestrin::platform
