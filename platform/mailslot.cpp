#include "platform/mailslot.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/creation_policy.h"
#include "platform/poll_wait.h"
#include "platform/unix_address.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

uint32_t Fail(uint32_t winError) {
  SetLastError(winError);
  return winError;
}

// Whether a receiver is bound to the socket file at `address`: 1 yes, 0 no (a stale file), or
// -1 when that cannot be told (errno set).
int ReceiverAnswers(const sockaddr_un& address, socklen_t length) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!probe) return -1;
  if (::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    return 1;
  }
  return errno == ECONNREFUSED ? 0 : -1;
}

// Descriptors that a sender attached to a message are none of ours: close them.
void CloseAttachedDescriptors(msghdr& header) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      ::close(fd);
    }
  }
}

void TakeSender(msghdr& header, MailslotSender* from) {
  if (from == nullptr) return;
  *from = {};
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
        c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred credentials{};
      std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
      from->pid = credentials.pid;
      from->uid = credentials.uid;
      from->gid = credentials.gid;
      from->known = true;
    }
  }
}

}  // namespace

uint32_t MailslotReceiver::Create(const std::string& path, size_t messageSize) {
  Close();
  sockaddr_un address;
  socklen_t length = 0;
  if (messageSize == 0) return Fail(kErrorInvalidParameter);
  if (!UnixAddressMake(path, address, length)) return Fail(kErrorInvalidName);
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return SetLastErrorFromErrno(errno);
  const int on = 1;
  if (::setsockopt(fd.Get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    return SetLastErrorFromErrno(errno);
  }
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  if (::bind(fd.Get(), raw, length) != 0) {
    if (errno != EADDRINUSE) return SetLastErrorFromErrno(errno, path);
    // Something lies at the path. Only a socket file that no receiver answers on is taken over.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return SetLastErrorFromErrno(errno, path);
    if (!S_ISSOCK(st.st_mode)) return Fail(kErrorAlreadyExists);
    const int answers = ReceiverAnswers(address, length);
    if (answers < 0) return SetLastErrorFromErrno(errno, path);
    if (answers > 0) return Fail(kErrorAlreadyExists);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SetLastErrorFromErrno(errno, path);
    if (::bind(fd.Get(), raw, length) != 0) {
      return errno == EADDRINUSE ? Fail(kErrorAlreadyExists) : SetLastErrorFromErrno(errno, path);
    }
  }
  struct stat bound {};
  if (::lstat(path.c_str(), &bound) != 0) return SetLastErrorFromErrno(errno, path);
  fd_ = std::move(fd);
  messageSize_ = messageSize;
  path_ = path;
  boundDevice_ = bound.st_dev;
  boundInode_ = bound.st_ino;
  if (const uint32_t winError = PolicyApplyToPath(path, kSharedFileMode); winError != 0) {
    Close();
    return Fail(winError);
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

void MailslotReceiver::Close() {
  if (!fd_) return;
  // Remove the file only while it is still ours: a receiver that took over a file it thought
  // stale must not lose it to us.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == boundDevice_ && st.st_ino == boundInode_) {
    ::unlink(path_.c_str());
  }
  fd_.Reset();
  path_.clear();
}

uint32_t MailslotReceiver::Peek(size_t& nextSize) {
  nextSize = 0;
  if (!fd_) return Fail(kErrorInvalidHandle);
  for (;;) {
    char byte;
    const ssize_t n = ::recv(fd_.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return SetLastErrorFromErrno(errno);
    }
    if (static_cast<size_t>(n) == messageSize_) {
      nextSize = messageSize_;
      break;
    }
    // A datagram of the wrong size is no message of ours: drop it and look at the next.
    // Descriptors attached to it go with it.
    if (::recv(fd_.Get(), &byte, 1, MSG_DONTWAIT | MSG_TRUNC) < 0 && errno != EAGAIN &&
        errno != EINTR) {
      return SetLastErrorFromErrno(errno);
    }
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

uint32_t MailslotReceiver::Read(void* buffer, int timeoutMs, MailslotSender* from) {
  if (!fd_) return Fail(kErrorInvalidHandle);
  std::memset(buffer, 0, messageSize_);
  if (from != nullptr) *from = {};
  const bool endless = timeoutMs < 0;
  const auto deadline = PollClock::now() + std::chrono::milliseconds(endless ? 0 : timeoutMs);
  for (;;) {
    iovec part{buffer, messageSize_};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * 8)];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_.Get(), &header, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
    if (n >= 0) {
      CloseAttachedDescriptors(header);
      if (static_cast<size_t>(n) == messageSize_) {
        TakeSender(header, from);
        SetLastError(kErrorSuccess);
        return kErrorSuccess;
      }
      // Dropped: too short or too long. Nothing of it stays in the caller's buffer.
      std::memset(buffer, 0, messageSize_);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return SetLastErrorFromErrno(errno);
    if (!endless && PollClock::now() >= deadline) return Fail(kErrorWaitTimeout);
    pollfd p{fd_.Get(), POLLIN, 0};
    const int ready = endless ? PollForever(&p, 1) : PollUntil(&p, 1, deadline);
    if (ready < 0) return SetLastErrorFromErrno(errno);
  }
}

MailslotSendResult MailslotSend(const std::string& path, const void* data, size_t size,
                                uint32_t& winError, int waitMs) {
  auto stop = [&winError](MailslotSendResult result, uint32_t error) {
    winError = error;
    SetLastError(error);
    return result;
  };
  sockaddr_un address;
  socklen_t length = 0;
  if (!UnixAddressMake(path, address, length)) {
    return stop(MailslotSendResult::kNoReceiver, kErrorInvalidName);
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return stop(MailslotSendResult::kNoReceiver, WinErrorFromErrno(errno));
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // No file, or a file that no receiver is bound to: the receiving program is not running.
    const uint32_t error =
        errno == ECONNREFUSED ? kErrorFileNotFound : WinErrorFromErrno(errno, path);
    return stop(MailslotSendResult::kNoReceiver, error);
  }
  const auto deadline = PollClock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
  for (;;) {
    const ssize_t n = ::send(fd.Get(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      // A datagram goes whole or not at all.
      return stop(MailslotSendResult::kSent, kErrorSuccess);
    }
    if (errno == EINTR) continue;
    if (errno == ECONNREFUSED || errno == ENOTCONN) {
      return stop(MailslotSendResult::kNoReceiver, kErrorFileNotFound);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return stop(MailslotSendResult::kWriteFailed, WinErrorFromErrno(errno));
    }
    // The receiver's queue is full. A connected datagram socket polls writable once the
    // receiver has taken a message, so wait for that, but only as long as allowed.
    if (PollClock::now() >= deadline) return stop(MailslotSendResult::kWriteFailed, kErrorTimeout);
    pollfd p{fd.Get(), POLLOUT, 0};
    if (PollUntil(&p, 1, deadline) < 0) {
      return stop(MailslotSendResult::kWriteFailed, WinErrorFromErrno(errno));
    }
  }
}

}  // namespace kestrin::platform
