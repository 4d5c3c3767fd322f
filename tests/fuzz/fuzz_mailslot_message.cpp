// Any local program in the shared group can send any datagram to a program's slot. Whatever it
// sends, the receiver hands over either one whole 344-byte message or nothing, and reading the
// message's texts stays inside their fields.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/mailslot_message.h"
#include "platform/mailslot.h"

namespace {

struct Slot {
  Slot() {
    char pattern[] = "/tmp/kestrin-fuzz-XXXXXX";
    folder = ::mkdtemp(pattern);
    path = folder + "/Kestrin_engine";
    if (receiver.Create(path, kestrin::kMailslotMessageSize) != 0) ::abort();
  }
  ~Slot() {
    receiver.Close();
    ::rmdir(folder.c_str());
  }
  std::string folder;
  std::string path;
  kestrin::platform::MailslotReceiver receiver;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Slot slot;
  uint32_t err = 0;
  const auto sent = kestrin::platform::MailslotSend(slot.path, data, size, err, 0);

  size_t next = 0;
  slot.receiver.Peek(next);
  kestrin::MailslotMessage m;
  const int result = kestrin::MailslotRead(slot.receiver, m, 0, nullptr, &err);
  if (result == 0) {
    if (size != sizeof m || std::memcmp(&m, data, size) != 0) ::abort();
    size_t total = 0;
    total += kestrin::FieldText(m.sender).size();
    total += kestrin::FieldText(m.errorCode).size();
    total += kestrin::FieldText(m.body.storedChange.newGroupName).size();
    total += kestrin::FieldText(m.body.pollRequest.agentAddress).size();
    total += kestrin::FieldText(m.body.pollRequest.community).size();
    total += kestrin::FieldText(m.body.pollRequest.markerPath).size();
    if (total > sizeof m) ::abort();
  } else if (size == sizeof m && sent == kestrin::platform::MailslotSendResult::kSent) {
    ::abort();
  }
  return 0;
}
