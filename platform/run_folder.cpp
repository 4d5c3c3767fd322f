#include "platform/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/creation_policy.h"
#include "platform/user_folders.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string RunFolderPath() {
  if (const char* forced = std::getenv(kRunFolderEnvVar); forced != nullptr && forced[0] == '/') {
    return forced;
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
  // Create missing levels from the top down; levels that exist are left as they are.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string level = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (!IsFolder(level)) {
      const uint32_t winError = PolicyMakeFolder(level);
      if (winError == kErrorAlreadyExists && !IsFolder(level)) {
        SetLastError(kErrorAccessDenied);
        return kErrorAccessDenied;
      }
      if (winError != kErrorSuccess && winError != kErrorAlreadyExists) return winError;
    }
    if (slash == std::string::npos) break;
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

std::string RunObjectPath(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return {};
  }
  return RunFolderPath() + "/" + std::string(name);
}

}  // namespace kestrin::platform
