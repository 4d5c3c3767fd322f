#include "platform/stop_event.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>

#include "platform/poll_wait.h"
#include "platform/win_error.h"

namespace kestrin::platform {

uint32_t StopEvent::Create() {
  fd_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd_) return SetLastErrorFromErrno(errno);
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

uint32_t StopEvent::Set() {
  if (!fd_) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  const uint64_t one = 1;
  // EAGAIN means the counter is already at its top: the event is set either way.
  if (::eventfd_write(fd_.Get(), one) != 0 && errno != EAGAIN) return SetLastErrorFromErrno(errno);
  return kErrorSuccess;
}

uint32_t StopEvent::Reset() {
  if (!fd_) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  eventfd_t value = 0;
  if (::eventfd_read(fd_.Get(), &value) != 0 && errno != EAGAIN)
    return SetLastErrorFromErrno(errno);
  return kErrorSuccess;
}

bool StopEvent::IsSet() const { return Wait(0) == kErrorSuccess; }

uint32_t StopEvent::Wait(int timeoutMs) const {
  if (!fd_) {
    SetLastError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  pollfd p{fd_.Get(), POLLIN, 0};
  const int n = PollFor(&p, 1, timeoutMs);
  if (n < 0) return SetLastErrorFromErrno(errno);
  return n == 0 ? kErrorWaitTimeout : kErrorSuccess;
}

StopWait StopEventWaitWith(const StopEvent& stop, int fd, int timeoutMs) {
  pollfd p[2] = {{stop.Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
  const int n = PollFor(p, 2, timeoutMs);
  if (n < 0) {
    SetLastErrorFromErrno(errno);
    return StopWait::kFailed;
  }
  if (n == 0) return StopWait::kTimeout;
  if (p[0].revents & POLLIN) return StopWait::kStop;
  if (p[0].revents & (POLLERR | POLLNVAL) || p[1].revents & POLLNVAL) {
    SetLastError(kErrorInvalidHandle);
    return StopWait::kFailed;
  }
  return StopWait::kReadable;
}

}  // namespace kestrin::platform
