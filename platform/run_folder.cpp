#include "platform/run_folder.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/creation_policy.h"
#include "platform/user_folders.h"
#include "platform/win_error.h"

namespace kestrin::platform {

std::string RunFolderRefusedSetting() {
  const char* forced = std::getenv(kRunFolderEnvVar);
  if (forced == nullptr || forced[0] == '\0' || forced[0] == '/') return {};
  return forced;
}

std::string RunFolderPath() {
  if (const char* forced = std::getenv(kRunFolderEnvVar); forced != nullptr && forced[0] != '\0') {
    return forced[0] == '/' ? forced : std::string();
  }
  // A manager run by a user must meet the engine service where it runs, not in a folder of its
  // own; a user who may not enter it is told so when creating an object there.
  if (::geteuid() == 0 || IsFolder(kSystemRunFolder)) return kSystemRunFolder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    return std::string(runtime) + "/kestrin";
  }
  return XdgStateHome() + "/kestrin/run";
}

uint32_t RunFolderEnsure() {
  const std::string folder = RunFolderPath();
  if (folder.empty()) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  if (!IsFolder(folder)) {
    uint32_t winError = PolicyMakeLevelsAbove(folder);
    if (winError == kErrorSuccess) winError = PolicyMakeFolder(folder);
    if (winError == kErrorAlreadyExists && !IsFolder(folder)) winError = kErrorAccessDenied;
    if (winError != kErrorSuccess && winError != kErrorAlreadyExists) {
      SetLastError(winError);
      return winError;
    }
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

std::string RunObjectPath(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return {};
  }
  const std::string folder = RunFolderPath();
  if (folder.empty()) return {};
  return folder + "/" + std::string(name);
}

}  // namespace kestrin::platform
