#include "platform/snmp/snmp_exchange.h"

#include "platform/win_error.h"

namespace kestrin::platform {

std::unique_ptr<SnmpBlockingSession> SnmpBlockingSession::Open() {
  auto blocking = std::make_unique<SnmpBlockingSession>();
  blocking->session_ = SnmpSession::Open(&SnmpBlockingSession::OnReply, blocking.get());
  if (!blocking->session_) return nullptr;
  return blocking;
}

void SnmpBlockingSession::OnReply(const SnmpReply& reply, void* context) {
  auto& self = *static_cast<SnmpBlockingSession*>(context);
  std::lock_guard lock(self.mutex_);
  self.answered_ = reply.outcome == SnmpOutcome::kAnswer;
  if (self.answered_) self.answer_ = *reply.answer;
  self.done_ = true;
  self.finished_.notify_all();
}

bool SnmpBlockingSession::Exchange(const SnmpRequest& request, SnmpMessage& answer) {
  {
    std::lock_guard lock(mutex_);
    done_ = false;
    answered_ = false;
  }
  const int sent = session_->Send(request);
  if (sent != kSnmpSendOk) {
    if (sent != kSnmpSendFailed) SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return done_; });
  if (!answered_) {
    SetLastError(kErrorTimeout);
    return false;
  }
  answer = std::move(answer_);
  return true;
}

}  // namespace kestrin::platform
