#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr size_t kIcmpHeaderBytes = 8;
constexpr size_t kMaxDataBytes = 1024;
// Room for a burst of replies arriving while the owner is still sending.
constexpr int kReceiveBufferBytes = 1 << 20;

// The Internet checksum (RFC 1071) of `bytes`.
uint16_t Checksum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2)
    sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  if (size & 1) sum += static_cast<uint32_t>(bytes[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace

bool IcmpEchoReplyParse(std::span<const uint8_t> datagram, bool withIpHeader, IcmpEchoReply& out) {
  std::span<const uint8_t> icmp = datagram;
  if (withIpHeader) {
    if (datagram.size() < 20 || (datagram[0] >> 4) != 4) return false;
    const size_t headerBytes = static_cast<size_t>(datagram[0] & 0x0F) * 4;
    if (headerBytes < 20 || headerBytes > datagram.size()) return false;
    if (datagram[9] != IPPROTO_ICMP) return false;
    icmp = datagram.subspan(headerBytes);
  }
  if (icmp.size() < kIcmpHeaderBytes || icmp[0] != kEchoReply || icmp[1] != 0) return false;
  // A ping socket's kernel has checked the checksum; a raw socket hands over what came.
  if (withIpHeader && Checksum(icmp.data(), icmp.size()) != 0) return false;
  std::memcpy(&out.identifierNet, icmp.data() + 4, 2);
  out.sequence = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
  return true;
}

uint32_t IcmpEchoSession::Open(IcmpSocketChoice choice) {
  raw_ = false;
  fd_.Reset();
  if (choice == IcmpSocketChoice::kPingThenRaw) {
    fd_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
  }
  if (fd_) {
    // Binding picks the identifier now, so replies can be checked against it from the start.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
      fd_.Reset();
    } else {
      identifierNet_ = local.sin_port;
    }
  }
  if (!fd_) {
    // Ping sockets are not allowed for this group (net.ipv4.ping_group_range): a raw socket
    // needs CAP_NET_RAW instead.
    fd_.Reset(::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!fd_) return SetLastErrorFromErrno(errno);
    raw_ = true;
    icmp_filter filter{~(1u << kEchoReply)};
    ::setsockopt(fd_.Get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    if (::getrandom(&identifierNet_, sizeof identifierNet_, 0) != sizeof identifierNet_) {
      identifierNet_ = static_cast<uint16_t>(::getpid());
    }
  }
  const int bytes = kReceiveBufferBytes;
  if (::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
    ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  // Sequence numbers start anywhere; without random bytes the clock serves as well.
  if (::getrandom(&nextSequence_, sizeof nextSequence_, 0) != sizeof nextSequence_) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    nextSequence_ = static_cast<uint16_t>(now.tv_nsec);
  }
  return kErrorSuccess;
}

// The next sequence number that no waiting request to `addressNet` holds, so that sequence
// numbers may wrap however many requests a run sends. False when all 65,536 are waiting.
bool IcmpEchoSession::FreeSequence(uint32_t addressNet, uint16_t& sequence) {
  for (uint32_t tried = 0; tried <= 0xFFFF; ++tried) {
    sequence = nextSequence_++;
    if (!waiting_.contains(Key(addressNet, sequence))) return true;
  }
  return false;
}

uint32_t IcmpEchoSession::Send(uint32_t addressNet, std::span<const uint8_t> data, size_t token,
                               int timeoutMs) {
  const size_t index = requests_.size();
  uint16_t sequence = 0;
  const bool free = FreeSequence(addressNet, sequence);
  requests_.push_back({addressNet, sequence, false, token});
  ++outstanding_;
  if (!free || !fd_) {
    deadlines_.emplace(Clock::time_point::min(), index);
    return SetLastErrorFromErrno(free ? EBADF : ENOBUFS);
  }

  uint8_t packet[kIcmpHeaderBytes + kMaxDataBytes] = {};
  const size_t dataBytes = std::min(data.size(), kMaxDataBytes);
  packet[0] = kEchoRequest;
  std::memcpy(packet + 4, &identifierNet_, 2);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  if (dataBytes > 0) std::memcpy(packet + kIcmpHeaderBytes, data.data(), dataBytes);
  const uint16_t checksum = Checksum(packet, kIcmpHeaderBytes + dataBytes);
  packet[2] = static_cast<uint8_t>(checksum >> 8);
  packet[3] = static_cast<uint8_t>(checksum);

  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = addressNet;
  int err = 0;
  // A full send queue drains quickly: wait for room a few times before giving the request up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (::sendto(fd_.Get(), packet, kIcmpHeaderBytes + dataBytes, 0,
                 reinterpret_cast<sockaddr*>(&remote), sizeof remote) >= 0) {
      err = 0;
      break;
    }
    err = errno;
    if (err != EAGAIN && err != ENOBUFS && err != EINTR) break;
    pollfd writable{fd_.Get(), POLLOUT, 0};
    ::poll(&writable, 1, 50);
  }
  if (err != 0) {
    deadlines_.emplace(Clock::time_point::min(), index);
    return SetLastErrorFromErrno(err);
  }
  waiting_.emplace(Key(addressNet, sequence), index);
  deadlines_.emplace(Clock::now() + std::chrono::milliseconds(timeoutMs), index);
  return kErrorSuccess;
}

void IcmpEchoSession::Finish(size_t index, bool answered, const Completion& complete) {
  Request& request = requests_[index];
  if (request.done) return;
  request.done = true;
  const auto waiting = waiting_.find(Key(request.addressNet, request.sequence));
  if (waiting != waiting_.end() && waiting->second == index) waiting_.erase(waiting);
  --outstanding_;
  complete(request.token, answered);
}

size_t IcmpEchoSession::ReadReplies(const Completion& complete) {
  size_t ran = 0;
  uint8_t buffer[2048];
  for (;;) {
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t n = ::recvfrom(fd_.Get(), buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&source), &length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ran;  // EAGAIN: nothing more; other errors belong to no request
    }
    IcmpEchoReply reply;
    if (length < sizeof source || source.sin_family != AF_INET ||
        !IcmpEchoReplyParse({buffer, static_cast<size_t>(n)}, raw_, reply) ||
        reply.identifierNet != identifierNet_) {
      continue;
    }
    const auto waiting = waiting_.find(Key(source.sin_addr.s_addr, reply.sequence));
    if (waiting == waiting_.end()) continue;
    Finish(waiting->second, true, complete);
    ++ran;
  }
}

size_t IcmpEchoSession::RunDue(Clock::time_point now, const Completion& complete) {
  size_t ran = 0;
  while (!deadlines_.empty() && deadlines_.top().first <= now) {
    const size_t index = deadlines_.top().second;
    deadlines_.pop();
    if (requests_[index].done) continue;
    Finish(index, false, complete);
    ++ran;
  }
  return ran;
}

size_t IcmpEchoSession::Poll(int waitMs, const Completion& complete) {
  // Without a socket nothing can be answered: every request still waiting completes, unanswered,
  // so that no owner waits for completions that would never come.
  if (!fd_) return RunDue(Clock::time_point::max(), complete);
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  for (;;) {
    size_t ran = ReadReplies(complete);
    // Replies first: one that arrived just before its deadline still counts as an answer.
    Clock::time_point now = Clock::now();
    ran += RunDue(now, complete);
    if (ran > 0 || now >= end) return ran;
    Clock::time_point until = end;
    if (!deadlines_.empty() && deadlines_.top().first < until) until = deadlines_.top().first;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    pollfd readable{fd_.Get(), POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(std::max<decltype(wait)>(wait, 0)));
  }
}

}  // namespace kestrin::platform
