#include "common/mailer_config.h"

#include "common/registry.h"
#include "platform/codepage.h"

namespace kestrin {

std::string MailerConfigValue(std::string_view valueName) {
  char16_t value[kRegistryValueBytes / 2] = {};
  if (RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, valueName, value, sizeof value, 0,
                        1) != 1) {
    return {};
  }
  return platform::Utf16ToUtf8(value);
}

}  // namespace kestrin
