#include "platform/netlink.h"

#include <errno.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>
#include <vector>

#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

// Big enough for any message of a route netlink dump (the kernel fills at most about a page, or
// 32 KB with large pages) and for the error answers that quote the request.
constexpr size_t kReceiveBytes = 64 * 1024;
constexpr int kDumpAttempts = 3;

}  // namespace

uint32_t NetlinkSocket::Open() {
  fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!fd_) return SetLastErrorFromErrno(errno);
  // A kernel that never answers must not hang the caller.
  timeval timeout{5, 0};
  ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    const int err = errno;
    fd_.Reset();
    return SetLastErrorFromErrno(err);
  }
  return kErrorSuccess;
}

uint32_t NetlinkSocket::Receive(uint32_t sequence, const std::function<void(const nlmsghdr&)>& take,
                                bool& interrupted) {
  std::vector<uint8_t> buffer(kReceiveBytes);
  for (;;) {
    const ssize_t n = ::recv(fd_.Get(), buffer.data(), buffer.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SetLastErrorFromErrno(errno == EAGAIN ? ETIMEDOUT : errno);
    }
    if (n == 0) return SetLastErrorFromErrno(EPROTO);
    size_t offset = 0;
    const size_t size = static_cast<size_t>(n);
    // Every message is checked against what was received before it is read.
    while (offset + sizeof(nlmsghdr) <= size) {
      nlmsghdr header;
      std::memcpy(&header, buffer.data() + offset, sizeof header);
      if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size - offset) {
        return SetLastErrorFromErrno(EPROTO);
      }
      const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data() + offset);
      offset += NLMSG_ALIGN(header.nlmsg_len);
      if (header.nlmsg_seq != sequence) continue;  // a late answer to an earlier request
      if (header.nlmsg_flags & NLM_F_DUMP_INTR) interrupted = true;
      if (header.nlmsg_type == NLMSG_DONE) return kErrorSuccess;
      if (header.nlmsg_type == NLMSG_ERROR) {
        if (header.nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return SetLastErrorFromErrno(EPROTO);
        nlmsgerr error;
        std::memcpy(&error, NLMSG_DATA(message), sizeof error);
        // An error of 0 is the acknowledgement of a request.
        if (error.error == 0) return kErrorSuccess;
        return SetLastErrorFromErrno(-error.error);
      }
      take(*message);
      if (!(header.nlmsg_flags & NLM_F_MULTI)) return kErrorSuccess;
    }
  }
}

uint32_t NetlinkSocket::Dump(nlmsghdr* request, const std::function<void(const nlmsghdr&)>& take) {
  if (!fd_) return SetLastErrorFromErrno(EBADF);
  for (int attempt = 1;; ++attempt) {
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request->nlmsg_seq = ++sequence_;
    request->nlmsg_pid = 0;
    if (::send(fd_.Get(), request, request->nlmsg_len, 0) < 0) return SetLastErrorFromErrno(errno);
    // The messages of an interrupted dump may mix two states of the table: collect them first
    // and hand them on only once a dump went through whole.
    std::vector<std::vector<uint8_t>> messages;
    bool interrupted = false;
    const uint32_t error = Receive(
        request->nlmsg_seq,
        [&](const nlmsghdr& message) {
          const auto* bytes = reinterpret_cast<const uint8_t*>(&message);
          messages.emplace_back(bytes, bytes + message.nlmsg_len);
        },
        interrupted);
    if (error != kErrorSuccess) return error;
    if (interrupted && attempt < kDumpAttempts) continue;
    for (const auto& bytes : messages) take(*reinterpret_cast<const nlmsghdr*>(bytes.data()));
    return kErrorSuccess;
  }
}

uint32_t NetlinkSocket::Request(nlmsghdr* request) {
  if (!fd_) return SetLastErrorFromErrno(EBADF);
  request->nlmsg_flags |= NLM_F_REQUEST | NLM_F_ACK;
  request->nlmsg_seq = ++sequence_;
  request->nlmsg_pid = 0;
  if (::send(fd_.Get(), request, request->nlmsg_len, 0) < 0) return SetLastErrorFromErrno(errno);
  bool interrupted = false;
  return Receive(
      request->nlmsg_seq, [](const nlmsghdr&) {}, interrupted);
}

uint32_t NetlinkSocket::Get(nlmsghdr* request, const std::function<void(const nlmsghdr&)>& take) {
  if (!fd_) return SetLastErrorFromErrno(EBADF);
  request->nlmsg_flags = NLM_F_REQUEST;
  request->nlmsg_seq = ++sequence_;
  request->nlmsg_pid = 0;
  if (::send(fd_.Get(), request, request->nlmsg_len, 0) < 0) return SetLastErrorFromErrno(errno);
  bool interrupted = false;
  return Receive(request->nlmsg_seq, take, interrupted);
}

void NetlinkAttributes(const nlmsghdr& message, size_t bodySize,
                       const std::function<void(uint16_t, const void*, size_t)>& take) {
  const size_t start = NLMSG_LENGTH(NLMSG_ALIGN(bodySize));
  if (message.nlmsg_len < start) return;
  const auto* base = reinterpret_cast<const uint8_t*>(&message);
  size_t offset = start;
  while (offset + sizeof(rtattr) <= message.nlmsg_len) {
    rtattr attribute;
    std::memcpy(&attribute, base + offset, sizeof attribute);
    if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > message.nlmsg_len - offset) {
      return;
    }
    take(attribute.rta_type, base + offset + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
    offset += RTA_ALIGN(attribute.rta_len);
  }
}

}  // namespace kestrin::platform
