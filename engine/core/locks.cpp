#include "engine/core/locks.h"

namespace kestrin {

std::mutex DataLock;
std::mutex InfoFileLock;
std::mutex SettingsLock;

}  // namespace kestrin
