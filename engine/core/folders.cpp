#include "engine/core/folders.h"

#include "common/registry.h"
#include "common/stored_data.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"

namespace kestrin {

EngineFolders Folders;

namespace {

std::u16string ReadValue(std::string_view key, std::string_view valueName) {
  char16_t buffer[kRegistryValueBytes / sizeof(char16_t)] = {};
  if (RegistryReadValue(kHkeyLocalMachine, key, valueName, buffer, sizeof buffer, 0, 1) != 1) {
    return {};
  }
  std::u16string value(buffer);
  while (value.size() > 1 && value.back() == u'/') value.pop_back();
  return value;
}

}  // namespace

std::u16string RegistryFolderRead(std::string_view valueName) {
  std::u16string value = ReadValue(kRegistryKeyPrimary, valueName);
  if (value.empty()) value = ReadValue(kRegistryKeyFallback, valueName);
  return value;
}

bool EngineFoldersRead(EngineFolders& folders) {
  folders = EngineFolders{};
  folders.install = ReadValue(kRegistryKeyPrimary, kValueInstallLocation);
  folders.project = ReadValue(kRegistryKeyPrimary, kValueProjectLocation);
  if (folders.install.empty() || folders.project.empty()) {
    folders.install = ReadValue(kRegistryKeyFallback, kValueInstallLocation);
    folders.project = ReadValue(kRegistryKeyFallback, kValueProjectLocation);
  }
  if (folders.install.empty() || folders.project.empty()) return false;
  folders.tmp = TmpFolderOf(folders.install);
  folders.run = platform::Utf8ToUtf16(platform::RunFolderPath());
  const auto inProject = [&](const char* name) {
    return folders.project + u"/" + platform::Utf8ToUtf16(name);
  };
  folders.abcd = inProject(kSwitchStateFolder);
  folders.base = inProject(kGroupDataFolder);
  folders.devs = inProject(kDeviceDataFolder);
  folders.smart = inProject(kClientReportFolder);
  return true;
}

std::u16string TmpFolderOf(std::u16string_view install) {
  const size_t slash = install.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return kTmpFolderName;
  return std::u16string(install.substr(0, slash + 1)) + kTmpFolderName;
}

}  // namespace kestrin
