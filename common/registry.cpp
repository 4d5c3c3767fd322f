#include "common/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/user_folders.h"
#include "platform/win_error.h"

namespace kestrin {

std::string ConfigFilePath() {
  const char* configured = std::getenv(kConfigEnvVar);
  return configured != nullptr && configured[0] != '\0' ? configured : kDefaultConfigPath;
}

std::optional<uid_t> ConfigFileOwner() {
  struct stat st {};
  if (::stat(ConfigFilePath().c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::string BuiltInRegistryValue(std::string_view valueName) {
  const bool root = ::geteuid() == 0;
  const std::string base = root ? "/var/lib/kestrin" : platform::XdgStateHome() + "/kestrin";
  if (valueName == kValueInstallLocation) return base + "/Install";
  if (valueName == kValueProjectLocation) return base + "/Project";
  if (valueName == kValueApplicationLog) return root ? "/var/log/kestrin" : base + "/Log";
  return {};
}

int RegistryReadValue(uint32_t rootKey, std::string_view subKey, std::string_view valueName,
                      void* buffer, uint32_t bufferSize, int /*view*/, int wide) {
  if (buffer == nullptr || rootKey != kHkeyLocalMachine) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 0;
  }
  std::string value;
  platform::IniFile ini;
  const std::string path = ConfigFilePath();
  if (ini.Load(path)) {
    const auto found = ini.Get(subKey, valueName);
    if (!found) {
      platform::SetLastError(platform::kErrorFileNotFound);
      return 0;
    }
    value = *found;
  } else {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {  // present but unreadable
      platform::SetLastErrorFromErrno(EACCES);
      return 0;
    }
    value = BuiltInRegistryValue(valueName);
    if (value.empty()) {
      platform::SetLastError(platform::kErrorFileNotFound);
      return 0;
    }
  }

  if (wide == 1) {
    const std::u16string text = platform::Utf8ToUtf16(value);
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (bytes > bufferSize) {
      platform::SetLastError(234);  // ERROR_MORE_DATA
      return 0;
    }
    std::memcpy(buffer, text.c_str(), bytes);
  } else {
    const std::string text = platform::Utf8ToCp932(value);
    if (text.size() + 1 > bufferSize) {
      platform::SetLastError(234);
      return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  platform::SetLastError(platform::kErrorSuccess);
  return 1;
}

}  // namespace kestrin
