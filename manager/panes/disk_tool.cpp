#include "manager/panes/disk_tool.h"

#include <thread>

#include "common/registry.h"
#include "manager/views/list_texts.h"
#include "platform/codepage.h"
#include "platform/process_spawn.h"
#include "platform/win_error.h"

namespace kestrin {

std::string DiskToolProgram() {
  char16_t value[kRegistryValueBytes / 2] = {};
  if (RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueDiskTool, value, sizeof value,
                        0, 1) != 1) {
    return {};
  }
  return platform::Utf16ToUtf8(value);
}

std::vector<std::string> DiskToolArguments(const std::string& program, const uint8_t (&mac)[6],
                                           const uint8_t (&octets)[4]) {
  return {program,
          "SMART",
          "MACADDRESS:" + platform::Utf16ToUtf8(MacText(mac, u'-')),
          "IP4ADDRESS:" + platform::Utf16ToUtf8(AddressText(octets)),
          "RUN",
          "KESTRIN",
          "TEST1",
          "TEST2"};
}

uint32_t DiskToolStart(const std::string& program, const uint8_t (&mac)[6],
                       const uint8_t (&octets)[4]) {
  if (program.empty()) return platform::kErrorFileNotFound;
  platform::SpawnOptions options;
  options.newSession = true;
  pid_t pid = 0;
  const uint32_t error =
      platform::ProcessSpawn(DiskToolArguments(program, mac, octets), options, pid);
  if (error != 0) return error;
  std::thread([pid] { platform::ProcessWait(pid); }).detach();
  return 0;
}

}  // namespace kestrin
