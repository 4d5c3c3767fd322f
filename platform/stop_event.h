#pragma once
// The stop event: a manual-reset event on an eventfd. Once set it stays set until Reset, and its
// descriptor can be polled together with sockets, so one loop can wait for work and for stop.

#include <cstdint>

#include "platform/unique_fd.h"

namespace kestrin::platform {

class StopEvent {
 public:
  // Creates the event, not set. Returns 0 or the Windows error.
  uint32_t Create();
  void Close() { fd_.Reset(); }
  bool Valid() const { return fd_.Valid(); }

  // Sets the event; every waiter wakes, now and later, until Reset. Returns 0 or the error.
  uint32_t Set();
  uint32_t Reset();
  bool IsSet() const;

  // Waits up to timeoutMs (0: just test; -1: without end). Returns 0 when the event is set,
  // kErrorWaitTimeout when the time ran out, or another Windows error.
  uint32_t Wait(int timeoutMs) const;

  // The descriptor to poll for POLLIN; readable exactly while the event is set.
  int Fd() const { return fd_.Get(); }

 private:
  UniqueFd fd_;
};

// What StopEventWaitWith saw first.
enum class StopWait { kStop, kReadable, kTimeout, kFailed };

// Waits up to timeoutMs for the stop event or for `fd` to become readable. The stop event wins
// when both are ready. kFailed leaves the Windows error as the thread's last error.
StopWait StopEventWaitWith(const StopEvent& stop, int fd, int timeoutMs);

}  // namespace kestrin::platform
