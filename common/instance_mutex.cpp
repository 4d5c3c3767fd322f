#include "common/instance_mutex.h"

#include <string>

#include "platform/run_folder.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

std::string LockPath(std::string_view name) {
  if (name.empty()) return {};
  return platform::RunObjectPath(std::string(name) + platform::kLockFileSuffix);
}

}  // namespace

uint32_t InstanceMutexCreate(std::string_view name, platform::NamedMutex& mutex) {
  mutex.Release();
  const std::string path = LockPath(name);
  if (path.empty()) {
    platform::SetLastError(platform::kErrorInvalidName);
    return platform::kErrorInvalidName;
  }
  if (const uint32_t winError = platform::RunFolderEnsure(); winError != 0) return winError;
  return mutex.Acquire(path);
}

int InstanceMutexExists(std::string_view name, uint32_t* errOut) {
  const std::string path = LockPath(name);
  bool held = false;
  const uint32_t winError =
      path.empty() ? platform::kErrorInvalidName : platform::NamedMutexProbe(path, held);
  if (errOut != nullptr) *errOut = winError;
  return winError == 0 && held ? 1 : 0;
}

}  // namespace kestrin
