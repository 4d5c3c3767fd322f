#pragma once
// Named mutexes: one lock file per name, held with an open-file-description write lock for the
// whole life of its owner. The kernel drops the lock when the owner ends in any way, so a crashed
// owner never leaves the name taken. Lock files are never deleted: removing one could let two
// owners hold locks on two different files of the same name.

#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

namespace kestrin::platform {

// Suffix of a mutex's lock file in the run folder: "<name>.lock".
inline constexpr char kLockFileSuffix[] = ".lock";

class NamedMutex {
 public:
  // Opens or creates the lock file at `path` (under the creation policy) and takes its lock.
  // Returns 0 when this object now holds it, kErrorAlreadyExists (183) when another holder has it
  // (this object then holds nothing), or another Windows error.
  uint32_t Acquire(const std::string& path);
  void Release() { fd_.Reset(); }
  bool Held() const { return fd_.Valid(); }
  // The lock file's descriptor while held.
  int Fd() const { return fd_.Get(); }

 private:
  UniqueFd fd_;
};

// Whether some holder, in this process or another, holds the mutex at `path`. Takes nothing and
// creates nothing. Returns 0 with `held` set (a missing lock file: not held), or the Windows error
// of opening the lock file (5 when this user may not read it).
uint32_t NamedMutexProbe(const std::string& path, bool& held);

}  // namespace kestrin::platform
