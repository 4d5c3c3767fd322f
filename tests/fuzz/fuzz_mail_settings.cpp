// Per-device mail settings and the mail environment's CC/BCC block come from files that any
// writer of the shared folders may have left: decoding must stay inside the bytes, and whatever
// decodes must encode back to texts that decode the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/mail_env.h"
#include "common/mail_settings.h"

namespace {

bool Same(const kestrin::MailBlock& a, const kestrin::MailBlock& b) {
  return a.cc == b.cc && a.bcc == b.bcc && a.title == b.title && a.body == b.body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin;
  // Copy to a buffer of exactly `size` bytes so that any read past it is caught.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  DeviceMailSettings settings{};
  if (DeviceMailSettingsParse(bytes.data(), bytes.size(), settings) == 0) {
    std::string encoded;
    if (DeviceMailSettingsEncode(settings, encoded) == 0) {
      DeviceMailSettings again{};
      if (DeviceMailSettingsParse(encoded.data(), encoded.size(), again) != 0) std::abort();
      for (int i = 0; i < 2; ++i) {
        if (again.hasBlock[i] != settings.hasBlock[i]) std::abort();
        if (!Same(again.blocks[i], settings.blocks[i])) std::abort();
      }
    }
  }

  const MailBlock block = MailBlockParse(bytes);
  std::string text;
  if (MailBlockEncode(block, text) && !Same(MailBlockParse(text), block)) std::abort();

  const CcBccAddresses addresses = CcBccParse(bytes);
  char ccBcc[8208];
  if (CcBccBuild(addresses, ccBcc)) {
    const CcBccAddresses back = CcBccParse(ccBcc);
    if (back.cc != addresses.cc || back.bcc != addresses.bcc) std::abort();
  }
  return 0;
}
