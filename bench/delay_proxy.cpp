#include "bench/delay_proxy.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <queue>
#include <random>
#include <unordered_set>

#include "platform/snmp/snmp_codec.h"

namespace kestrin::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kDatagramBytes = 65535;
constexpr std::chrono::milliseconds kLongestSleep{50};  // how often the relay looks at its stop

int UdpSocket(const std::string& address, uint16_t port, bool bind, std::string& failure) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failure = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) {
    failure = "not an IPv4 address: " + address;
    ::close(fd);
    return -1;
  }
  const int made = bind ? ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at)
                        : ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  if (made != 0) {
    failure = std::string(bind ? "bind " : "connect ") + address + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SameClient(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The number of values an answer carries; 0 when it is no SNMP message.
size_t ValuesIn(std::span<const uint8_t> datagram) {
  platform::SnmpMessage message;
  return platform::SnmpDecodeMessage(datagram, message) ? message.pdu.varbinds.size() : 0;
}

// A request's place in the counts: GET, GETNEXT, GETBULK, anything else.
size_t KindOf(const platform::SnmpMessage& message) {
  switch (message.pdu.type) {
    case platform::SnmpPduType::kGet:
      return 0;
    case platform::SnmpPduType::kGetNext:
      return 1;
    case platform::SnmpPduType::kGetBulk:
      return 2;
    default:
      return 3;
  }
}

struct HeldAnswer {
  Clock::time_point due;
  uint64_t order;  // answers due at one time leave in the order they came
  sockaddr_in client;
  std::vector<uint8_t> bytes;
  bool operator>(const HeldAnswer& other) const {
    return due != other.due ? due > other.due : order > other.order;
  }
};

}  // namespace

DelayProxy::DelayProxy(const InSpace& frontSpace, const std::string& front, uint16_t frontPort,
                       const InSpace& agentSpace, const std::string& agent, uint16_t agentPort,
                       Hold hold)
    : hold_(hold) {
  frontSpace([&] { front_ = UdpSocket(front, frontPort, true, failure_); });
  if (front_ < 0) {
    if (failure_.empty()) failure_ = "the front socket was not made";
    return;
  }
  agentSpace([&] {
    for (int i = 0; i < kClients && failure_.empty(); ++i) {
      const int fd = UdpSocket(agent, agentPort, false, failure_);
      if (fd >= 0) back_.push_back(fd);
    }
  });
  if (back_.size() != size_t(kClients)) {
    if (failure_.empty()) failure_ = "the agent's sockets were not made";
    return;
  }
  thread_ = std::thread([this] { Relay(); });
}

DelayProxy::~DelayProxy() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (front_ >= 0) ::close(front_);
  for (int fd : back_) ::close(fd);
}

void DelayProxy::Relay() {
  const auto end = Clock::now() + kLifetime;
  struct Client {
    sockaddr_in address{};
    Clock::time_point lastUse{};
    bool taken = false;
  };
  std::array<Client, kClients> clients{};
  // The request ids each client sent so far: one sent again is a resend.
  std::array<std::unordered_set<int32_t>, kClients> sentIds;
  std::priority_queue<HeldAnswer, std::vector<HeldAnswer>, std::greater<>> held;
  uint64_t order = 0;
  std::mt19937 loss(hold_.lossSeed);
  std::vector<uint8_t> buffer(kDatagramBytes);
  std::array<pollfd, kClients + 1> fds{};
  fds[0] = {front_, POLLIN, 0};
  for (int i = 0; i < kClients; ++i) fds[size_t(i) + 1] = {back_[size_t(i)], POLLIN, 0};

  while (!stop_ && Clock::now() < end) {
    auto now = Clock::now();
    while (!held.empty() && held.top().due <= now) {
      const HeldAnswer& answer = held.top();
      ::sendto(front_, answer.bytes.data(), answer.bytes.size(), 0,
               reinterpret_cast<const sockaddr*>(&answer.client), sizeof answer.client);
      ++relayed_;
      held.pop();
    }
    auto sleep = std::chrono::duration_cast<std::chrono::nanoseconds>(kLongestSleep);
    if (!held.empty()) sleep = std::min(sleep, held.top().due - now);
    const timespec timeout{static_cast<time_t>(sleep.count() / 1'000'000'000),
                           static_cast<long>(sleep.count() % 1'000'000'000)};
    if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0) continue;
    now = Clock::now();

    // Requests go to the agent at once, each client's from its own socket.
    if (fds[0].revents & POLLIN) {
      for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(front_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) break;
        size_t slot = 0;
        while (slot < clients.size() &&
               !(clients[slot].taken && SameClient(clients[slot].address, from))) {
          ++slot;
        }
        if (slot == clients.size()) {  // a new client: a free socket, else the oldest client's
          slot = 0;
          for (size_t i = 0; i < clients.size(); ++i) {
            if (!clients[i].taken) {
              slot = i;
              break;
            }
            if (clients[i].lastUse < clients[slot].lastUse) slot = i;
          }
          clients[slot] = {from, now, true};
          sentIds[slot].clear();
        }
        clients[slot].lastUse = now;
        platform::SnmpMessage request;
        if (platform::SnmpDecodeMessage({buffer.data(), size_t(n)}, request)) {
          ++asked_[KindOf(request)];
          if (!sentIds[slot].insert(request.pdu.requestId).second) ++repeated_;
        } else {
          ++asked_[3];
        }
        ::send(back_[slot], buffer.data(), size_t(n), 0);
      }
    }
    // Answers wait their hold, then go to the client that asked.
    for (size_t slot = 0; slot < clients.size(); ++slot) {
      if (!(fds[slot + 1].revents & POLLIN)) continue;
      for (;;) {
        const ssize_t n = ::recv(back_[slot], buffer.data(), buffer.size(), 0);
        if (n < 0) break;
        if (held.size() >= kHeldAnswers || !clients[slot].taken) {
          ++dropped_;
          continue;
        }
        if (hold_.lossOneIn != 0 && loss() % hold_.lossOneIn == 0) {
          ++lost_;
          continue;
        }
        std::vector<uint8_t> bytes(buffer.data(), buffer.data() + n);
        if (hold_.tooBigAbove != 0 && bytes.size() > hold_.tooBigAbove) {
          platform::SnmpMessage answer;
          if (platform::SnmpDecodeMessage(bytes, answer)) {
            answer.pdu.errorStatus = platform::kSnmpTooBig;
            answer.pdu.errorIndex = 0;
            answer.pdu.varbinds.clear();
            platform::SnmpEncodeMessage(answer, bytes);
            ++tooBig_;
          }
        }
        const size_t values = ValuesIn(bytes);
        values_ += values;
        const auto hold = hold_.perAnswer + hold_.perValue * values;
        held.push({now + hold, order++, clients[slot].address, std::move(bytes)});
      }
    }
  }
}

}  // namespace kestrin::bench
