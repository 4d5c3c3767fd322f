#include "common/mailslot_message.h"

#include <cstdio>
#include <string>

#include "common/lib_error.h"
#include "common/stamp.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using platform::MailslotSendResult;

}  // namespace

int MailslotCreate(MailslotOwner owner, platform::MailslotReceiver& slot, uint32_t* errOut) {
  slot.Close();
  uint32_t winError = platform::RunFolderEnsure();
  if (winError == platform::kErrorSuccess) {
    const std::string path = platform::RunObjectPath(
        owner == MailslotOwner::kEngine ? kEngineSlotName : kManagerSlotName);
    winError = slot.Create(path, kMailslotMessageSize);
  }
  ErrOutStore(errOut, winError);
  return winError == platform::kErrorSuccess ? 0 : 1;
}

int MailslotWriteAs(const MailslotMessage& message, std::string_view slotName,
                    std::u16string_view senderName, uint32_t* errOut, int waitMs) {
  MailslotMessage outgoing = message;
  const std::string sender = platform::Utf16ToCp932(senderName);
  // A sender name may fill its field without a terminator, but is never cut.
  if (sender.size() > sizeof outgoing.sender) {
    ErrOutStore(errOut, platform::kErrorInvalidParameter);
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 2;
  }
  const std::string path = platform::RunObjectPath(slotName);
  if (path.empty()) {
    ErrOutStore(errOut, platform::kErrorInvalidName);
    platform::SetLastError(platform::kErrorInvalidName);
    return 1;
  }
  // The time and the sender are always those of this send, whatever the caller left there.
  StampRecordA now{};
  StampNowA(&now);
  std::memcpy(outgoing.sentAt, now.text, sizeof outgoing.sentAt);
  std::memset(outgoing.sender, 0, sizeof outgoing.sender);
  std::memcpy(outgoing.sender, sender.data(), sender.size());

  uint32_t winError = 0;
  const MailslotSendResult result =
      platform::MailslotSend(path, &outgoing, sizeof outgoing, winError, waitMs);
  ErrOutStore(errOut, winError);
  switch (result) {
    case MailslotSendResult::kSent:
      return 0;
    case MailslotSendResult::kNoReceiver:
      return 1;
    case MailslotSendResult::kWriteFailed:
      break;
  }
  return 2;
}

int MailslotWrite(const MailslotMessage& message, uint32_t* errOut) {
  return MailslotWriteAs(message, kEngineSlotName, kManagerSenderName, errOut);
}

int MailslotWrite(const MailslotMessage& message, std::string_view slotName, uint32_t* errOut,
                  int waitMs) {
  return MailslotWriteAs(message, slotName, kEngineSenderName, errOut, waitMs);
}

int MailslotRead(platform::MailslotReceiver& slot, MailslotMessage& message, int timeoutMs,
                 platform::MailslotSender* from, uint32_t* errOut) {
  const uint32_t winError = slot.Read(&message, timeoutMs, from);
  ErrOutStore(errOut, winError);
  if (winError == platform::kErrorSuccess) return 0;
  return winError == platform::kErrorWaitTimeout ? 1 : 2;
}

void MailslotCodeSet(MailslotMessage& message, std::string_view code, std::string_view result) {
  char* bytes[] = {&message.letter, &message.subCode, &message.third, &message.fourth};
  for (size_t i = 0; i < code.size() && i < 4; ++i) *bytes[i] = code[i];
  for (size_t i = 0; i < result.size() && i < sizeof message.result; ++i) {
    message.result[i] = result[i];
  }
}

void MailslotErrorSet(MailslotMessage& message, int64_t value) {
  if (value > 9999) value = 9999;
  if (value < -999) value = -999;
  char text[8];
  std::snprintf(text, sizeof text, "%04d", static_cast<int>(value));
  std::memset(message.errorCode, 0, sizeof message.errorCode);
  std::memcpy(message.errorCode, text, 4);
}

}  // namespace kestrin
