#pragma once
// A manual-reset event: the completion event of the shared session and of each slot. Set stays
// set until Reset; Wait returns at once while it is set.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrin {

class SnmpCompletionEvent {
 public:
  void Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  bool IsSet() {
    std::lock_guard lock(mutex_);
    return set_;
  }
  // True when set within the time given.
  bool Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return set_; });
  }

 private:
  std::mutex mutex_;  // guards set_
  std::condition_variable changed_;
  bool set_ = true;  // created signalled
};

}  // namespace kestrin
