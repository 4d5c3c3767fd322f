// What a device sends on its FTP, HTTP or telnet port is outside input: the first byte picks the
// reader, the rest is what came. The texts built from it hold no more of it than came, and the
// telnet walk answers at most one command per byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/probes/service_info_file.h"
#include "engine/probes/telnet_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view received(reinterpret_cast<const char*>(data + 1), size - 1);
  // Room for the fixed labels and five values of "----------".
  constexpr size_t kFixedBytes = 200;
  switch (data[0] % 3) {
    case 0:
      if (const auto text = kestrin::FtpInfoText(received)) {
        if (text->size() > received.size() + kFixedBytes) std::abort();
      }
      break;
    case 1:
      // The Server value appears twice at most (as itself and as the script engine).
      if (const auto text = kestrin::WebInfoText(received)) {
        if (text->size() > 2 * received.size() + kFixedBytes) std::abort();
      }
      break;
    default: {
      const std::span<const uint8_t> bytes(data + 1, size - 1);
      std::string replies;
      const int answered = kestrin::TelnetOptionAnswers(bytes, replies);
      if (answered < 0 || static_cast<size_t>(answered) > bytes.size()) std::abort();
      if (replies.size() > 11 * bytes.size()) std::abort();
      kestrin::TelnetHasText(bytes);
      break;
    }
  }
  return 0;
}
