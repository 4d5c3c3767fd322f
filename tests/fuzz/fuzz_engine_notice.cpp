// The manager reads whatever arrives on its slot from root or its own user as an engine notice.
// Whatever the 344 bytes hold, reading them computes effects without reaching past a field, in
// each state a progress dialog can be in, and the texts it shows stay bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mailslot_message.h"
#include "manager/link/engine_notice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrin::MailslotMessage notice{};
  std::memcpy(&notice, data, size < sizeof notice ? size : sizeof notice);
  for (const uint32_t wait : {0u, 4u, 5u}) {
    kestrin::EngineLinkState state;
    state.searchWaitState = wait;
    if (wait != 0) state.searchDoneEvent.Create();
    const kestrin::NoticeEffects effects =
        kestrin::EngineNoticeHandler(notice, state, u"2024/01/01 00:00:00");
    if (effects.sharedText.size() > 256) ::abort();
    for (const std::u16string& line : effects.log) {
      if (line.size() > 1024) ::abort();
    }
  }
  return 0;
}
