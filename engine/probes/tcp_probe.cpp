#include "engine/probes/tcp_probe.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/sjis_text.h"
#include "engine/probes/telnet_options.h"
#include "platform/unique_fd.h"

namespace kestrin {
namespace {

using platform::UniqueFd;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Connects without blocking and waits at most kTcpConnectWaitMs. Returns 0 or a step code.
int Connect(const char* addressText, uint16_t port, UniqueFd& socket) {
  socket.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!socket) return kTcpSocketFailed;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (addressText == nullptr || ::inet_pton(AF_INET, addressText, &target.sin_addr) != 1) {
    return kTcpConnectFailedAtOnce;
  }
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    // A refusal can come back before connect returns (this host's own addresses).
    if (errno == ECONNREFUSED) return kTcpRefused;
    if (errno != EINPROGRESS) return kTcpConnectFailedAtOnce;
  }

  pollfd wanted{socket.Get(), POLLOUT, 0};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kTcpConnectWaitMs);
  int ready = 0;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    ready = ::poll(&wanted, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready >= 0 || errno != EINTR) break;
  }
  if (ready < 0) return kTcpWaitFailed;
  if (ready == 0) return kTcpNoAnswer;
  if ((wanted.revents & POLLNVAL) != 0) return kTcpWaitEndedOtherwise;
  if ((wanted.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return kTcpNoConnectEvent;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return kTcpEventQueryFailed;
  }
  return error == 0 ? 0 : kTcpRefused;
}

// Upper-cases `count` bytes in place; a NUL inside (telnet sends CR NUL) does not end it.
void UpperCaseBytes(char* bytes, size_t count) {
  size_t at = 0;
  while (at < count) {
    SjisUpperCase(bytes + at, count - at);
    at += strnlen(bytes + at, count - at) + 1;
  }
}

int TelnetBannerRead(int socket, std::span<char> buffer) {
  ::send(socket, kTelnetOpening, sizeof kTelnetOpening, MSG_NOSIGNAL | MSG_DONTWAIT);
  const size_t clear = std::min(kTcpTelnetClearBytes, buffer.size());
  const size_t room = std::min(kTcpTelnetReadBytes, buffer.size() - 1);
  bool replied = false;
  ssize_t last = 0;
  for (int attempt = 0; attempt < kTcpReadAttempts; ++attempt) {
    std::memset(buffer.data(), 0, clear);
    last = ::recv(socket, buffer.data(), room, MSG_DONTWAIT);
    if (last < 0 && (errno == EAGAIN || errno == EINTR)) {
      last = 0;
      Pause(kTcpTelnetPauseMs);
      continue;
    }
    if (last <= 0) {  // closed, or an error: nothing usable
      last = 0;
      break;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    if (bytes[0] != 0xFF) break;  // the banner
    if (TelnetOptionReply(socket, bytes, static_cast<size_t>(last)) == 0) break;
    replied = true;
    // Options and the banner's start in one piece: the banner is here, keep it.
    if (TelnetHasText({bytes, static_cast<size_t>(last)})) break;
  }
  if (last > 10 && replied) {
    UpperCaseBytes(buffer.data(), static_cast<size_t>(last));
    return 0;
  }
  return kTcpNoTelnetBanner;
}

int BannerRead(int socket, std::span<char> buffer) {
  const size_t room = std::min(kTcpBannerReadBytes, buffer.size() - 1);
  for (int attempt = 0; attempt < kTcpReadAttempts; ++attempt) {
    const ssize_t received = ::recv(socket, buffer.data(), room, MSG_DONTWAIT);
    if (received > 0) {
      buffer[static_cast<size_t>(received)] = 0;
      return static_cast<int>(received);
    }
    if (received < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pause(kTcpBannerPauseMs);
      continue;
    }
    return 0;
  }
  return 0;
}

}  // namespace

int TcpProbe(const char* addressText, int mode, uint16_t port, std::span<char> buffer) {
  UniqueFd socket;
  if (const int step = Connect(addressText, port, socket); step != 0) return step;
  if (buffer.size() < 2) return 0;
  switch (mode) {
    case kTcpTelnetBanner:
      return TelnetBannerRead(socket.Get(), buffer);
    case kTcpHttpHead: {
      char request[64];
      const int length = std::snprintf(request, sizeof request,
                                       "HEAD / HTTP/1.1\r\nHost: %s\r\n\r\n", addressText);
      if (length > 0 && static_cast<size_t>(length) < sizeof request) {
        ::send(socket.Get(), request, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      return BannerRead(socket.Get(), buffer);
    }
    case kTcpBanner:
      return BannerRead(socket.Get(), buffer);
    default:
      return 0;
  }
}

}  // namespace kestrin
