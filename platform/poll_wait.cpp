#include "platform/poll_wait.h"

#include <cerrno>
#include <limits>

namespace kestrin::platform {

int PollMillisecondsUntil(PollClock::time_point deadline) {
  const auto left = deadline - PollClock::now();
  if (left <= PollClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                              : static_cast<int>(ms);
}

int PollUntil(pollfd* fds, nfds_t count, PollClock::time_point deadline) {
  for (;;) {
    const int n = ::poll(fds, count, PollMillisecondsUntil(deadline));
    if (n >= 0 || errno != EINTR) return n;
  }
}

int PollForever(pollfd* fds, nfds_t count) {
  for (;;) {
    const int n = ::poll(fds, count, -1);
    if (n >= 0 || errno != EINTR) return n;
  }
}

int PollFor(pollfd* fds, nfds_t count, int timeoutMs) {
  if (timeoutMs < 0) return PollForever(fds, count);
  return PollUntil(fds, count, PollClock::now() + std::chrono::milliseconds(timeoutMs));
}

}  // namespace kestrin::platform
