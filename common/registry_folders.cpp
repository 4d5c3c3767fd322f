#include "common/registry_folders.h"

#include "common/registry.h"

namespace kestrin {
namespace {

std::u16string ReadFolder(std::string_view key, std::string_view valueName) {
  char16_t buffer[kRegistryValueBytes / sizeof(char16_t)] = {};
  if (RegistryReadValue(kHkeyLocalMachine, key, valueName, buffer, sizeof buffer, 0, 1) != 1) {
    return {};
  }
  std::u16string value(buffer);
  while (value.size() > 1 && value.back() == u'/') value.pop_back();
  return value;
}

RegistryFolders ReadSection(std::string_view key) {
  return {ReadFolder(key, kValueInstallLocation), ReadFolder(key, kValueProjectLocation),
          ReadFolder(key, kValueApplicationLog)};
}

bool Complete(const RegistryFolders& folders) {
  return !folders.install.empty() && !folders.project.empty() && !folders.applicationLog.empty();
}

}  // namespace

const std::u16string& RegistryFolders::Value(std::string_view valueName) const {
  static const std::u16string kNone;
  if (valueName == kValueInstallLocation) return install;
  if (valueName == kValueProjectLocation) return project;
  if (valueName == kValueApplicationLog) return applicationLog;
  return kNone;
}

bool RegistryFoldersRead(RegistryFolders& folders) {
  folders = ReadSection(kRegistryKeyPrimary);
  if (!Complete(folders)) folders = ReadSection(kRegistryKeyFallback);
  return Complete(folders);
}

}  // namespace kestrin
