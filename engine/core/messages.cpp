#include "engine/core/messages.h"

#include "common/instance_mutex.h"

namespace kestrin {

bool ManagerPresent() {
  uint32_t error = 0;
  return InstanceMutexExists(kManagerMutexName, &error) == 1;
}

int EngineNoticeSend(std::string_view code, std::string_view result, std::string_view slotName) {
  MailslotMessage notice{};
  MailslotCodeSet(notice, code, result);
  uint32_t error = 0;
  return MailslotWrite(notice, slotName, &error);
}

void EngineNoticeToManager(std::string_view code, std::string_view result) {
  if (ManagerPresent()) EngineNoticeSend(code, result);
}

}  // namespace kestrin
