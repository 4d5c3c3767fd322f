#include "manager/link/instance_activation.h"

#include "platform/run_folder.h"

namespace kestrin {
namespace {

constexpr char kActivationMessage[kActivationMessageSize] = "front";

}  // namespace

uint32_t ActivationSlotCreate(platform::MailslotReceiver& slot) {
  return slot.Create(platform::RunObjectPath(kActivationSlotName), kActivationMessageSize);
}

uint32_t ActivationRequestSend() {
  uint32_t error = 0;
  platform::MailslotSend(platform::RunObjectPath(kActivationSlotName), kActivationMessage,
                         sizeof kActivationMessage, error);
  return error;
}

}  // namespace kestrin
