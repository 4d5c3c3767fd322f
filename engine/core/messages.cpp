#include "engine/core/messages.h"

#include <mutex>
#include <set>
#include <string>

#include "common/instance_mutex.h"
#include "platform/win_error.h"

namespace kestrin {

bool ManagerPresent() {
  uint32_t error = 0;
  return InstanceMutexExists(kManagerMutexName, &error) == 1;
}

namespace {

// Receivers whose queue stayed full through the last send, by slot name. `stalledLock` guards it.
std::mutex stalledLock;
std::set<std::string, std::less<>> stalled;

}  // namespace

int EngineMessageSend(const MailslotMessage& message, std::string_view slotName) {
  bool wasStalled = false;
  {
    std::lock_guard guard(stalledLock);
    wasStalled = stalled.contains(slotName);
  }
  uint32_t error = 0;
  const int result = MailslotWrite(message, slotName, &error, wasStalled ? 0 : kEngineSendWaitMs);
  const bool nowStalled = result == 2 && error == platform::kErrorTimeout;
  if (nowStalled != wasStalled) {
    std::lock_guard guard(stalledLock);
    if (nowStalled) {
      stalled.emplace(slotName);
    } else if (const auto it = stalled.find(slotName); it != stalled.end()) {
      stalled.erase(it);
    }
  }
  return result;
}

int EngineNoticeSend(std::string_view code, std::string_view result, std::string_view slotName) {
  MailslotMessage notice{};
  MailslotCodeSet(notice, code, result);
  return EngineMessageSend(notice, slotName);
}

void EngineNoticeToManager(std::string_view code, std::string_view result) {
  if (ManagerPresent()) EngineNoticeSend(code, result);
}

}  // namespace kestrin
