#pragma once
// Waiting on descriptors until a deadline: poll(2) that restarts after a signal with the time
// that is left, so that no caller waits longer than it meant or returns early.

#include <poll.h>

#include <chrono>

namespace kestrin::platform {

using PollClock = std::chrono::steady_clock;

// Milliseconds from now until `deadline`, rounded up and at least 0, as poll(2) takes them.
int PollMillisecondsUntil(PollClock::time_point deadline);

// Waits until one of `fds` is ready or `deadline` has passed. Returns the number of ready
// descriptors, 0 at the deadline, or -1 with errno set (never EINTR).
int PollUntil(pollfd* fds, nfds_t count, PollClock::time_point deadline);

// The same without a deadline.
int PollForever(pollfd* fds, nfds_t count);

// The same with a time-out in milliseconds from now (negative: without end).
int PollFor(pollfd* fds, nfds_t count, int timeoutMs);

}  // namespace kestrin::platform
