#include "engine/core/locks.h"

#include <condition_variable>

namespace kestrin {

std::mutex DataLock;
std::mutex InfoFileLock;
std::mutex SettingsLock;

namespace {

// The threads that wait for DataLock through DataLockTake; `waitersLock` guards the count.
std::mutex waitersLock;
std::condition_variable waitersTook;  // a waiter took DataLock
int waiters = 0;

}  // namespace

std::unique_lock<std::mutex> DataLockTake() {
  {
    std::lock_guard guard(waitersLock);
    ++waiters;
  }
  std::unique_lock lock(DataLock);
  {
    std::lock_guard guard(waitersLock);
    --waiters;
  }
  waitersTook.notify_all();
  return lock;
}

bool DataLockWanted() {
  std::lock_guard guard(waitersLock);
  return waiters > 0;
}

bool DataLockLetWaitersIn(std::unique_lock<std::mutex>& held) {
  {
    std::lock_guard guard(waitersLock);
    if (waiters == 0) return false;
  }
  held.unlock();
  {
    std::unique_lock guard(waitersLock);
    waitersTook.wait(guard, [] { return waiters == 0; });
  }
  held.lock();
  return true;
}

}  // namespace kestrin
