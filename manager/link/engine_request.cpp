#include "manager/link/engine_request.h"

namespace kestrin {

MailslotMessage EngineRequest(std::string_view code) {
  MailslotMessage message{};
  MailslotCodeSet(message, code);
  return message;
}

int EngineRequestSend(std::string_view code, uint32_t* errOut) {
  return MailslotWrite(EngineRequest(code), errOut);
}

}  // namespace kestrin
