#include "tests/engine/probes/probe_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/lab/lab_process.h"

namespace kestrin::testing {

using platform::UniqueFd;

ProbePeers::ProbePeers() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ProbePeers::~ProbePeers() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!::write(stop_.Get(), &one, sizeof one);
    thread_.join();
  }
  for (pid_t child : children_) lab::StopProcess(child, 500);
}

void ProbePeers::Add(Kind kind, const std::string& ns, int type, const std::string& address,
                     uint16_t port, Peer peer) {
  std::string error;
  const bool joined = lab::RunInNamespace(
      ns,
      [&] {
        peer.socket.Reset(::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!peer.socket) return;
        const int on = 1;
        ::setsockopt(peer.socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        if (::bind(peer.socket.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            (type == SOCK_STREAM && ::listen(peer.socket.Get(), 16) != 0)) {
          peer.socket.Reset();
        }
      },
      &error);
  if (!joined || !peer.socket) {
    throw std::runtime_error("peer " + address + ":" + std::to_string(port) + " not made " + error);
  }
  peer.kind = kind;
  peers_.push_back(std::move(peer));
}

void ProbePeers::NetbiosPeer(const std::string& ns, const std::string& address,
                             NbtPeerScript script) {
  Add(Kind::kNetbios, ns, SOCK_DGRAM, address, 137, Peer{.script = std::move(script)});
}

void ProbePeers::ListeningPort(const std::string& ns, const std::string& address, uint16_t port) {
  Add(Kind::kListening, ns, SOCK_STREAM, address, port, Peer{});
}

void ProbePeers::GreetingPort(const std::string& ns, const std::string& address, uint16_t port,
                              std::string greeting) {
  Add(Kind::kGreeting, ns, SOCK_STREAM, address, port, Peer{.greeting = std::move(greeting)});
}

void ProbePeers::InetdPort(const std::string& ns, const std::string& address, uint16_t port,
                           std::vector<std::string> argv) {
  Add(Kind::kInetd, ns, SOCK_STREAM, address, port, Peer{.argv = std::move(argv)});
}

void ProbePeers::Start() {
  thread_ = std::thread([this] { Serve(); });
}

void ProbePeers::ServeNetbios(Peer& peer) {
  uint8_t query[512];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = ::recvfrom(peer.socket.Get(), query, sizeof query, 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 2) return;
  const auto reply = peer.script(static_cast<uint16_t>(query[0] << 8 | query[1]));
  if (!reply) return;
  Delayed send{std::chrono::steady_clock::now() + reply->delay, peer.socket.Get(), reply->bytes,
               std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&from),
                                    reinterpret_cast<uint8_t*>(&from) + sizeof from)};
  delayed_.push_back(std::move(send));
}

void ProbePeers::ServeAccept(Peer& peer) {
  UniqueFd connection(::accept4(peer.socket.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection) return;
  if (peer.kind == Kind::kGreeting) {
    ::send(connection.Get(), peer.greeting.data(), peer.greeting.size(), MSG_NOSIGNAL);
    connections_.push_back(std::move(connection));
  } else if (peer.kind == Kind::kInetd) {
    std::string error;
    const pid_t child =
        lab::SpawnProcess(peer.argv, {}, connection.Get(), connection.Get(), true, &error);
    if (child > 0) children_.push_back(child);
  }
}

void ProbePeers::Serve() {
  for (;;) {
    std::vector<pollfd> wanted{{stop_.Get(), POLLIN, 0}};
    for (const Peer& peer : peers_) {
      // A port that only listens leaves its connections in the backlog.
      if (peer.kind != Kind::kListening) wanted.push_back({peer.socket.Get(), POLLIN, 0});
    }
    int timeout = -1;
    const auto now = std::chrono::steady_clock::now();
    for (const Delayed& d : delayed_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(d.due - now).count();
      timeout = timeout < 0 ? std::max<int>(static_cast<int>(left), 0)
                            : std::min<int>(timeout, std::max<int>(static_cast<int>(left), 0));
    }
    ::poll(wanted.data(), wanted.size(), timeout);
    if (wanted[0].revents != 0) return;

    const auto after = std::chrono::steady_clock::now();
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      if (it->due > after) {
        ++it;
        continue;
      }
      ::sendto(it->socket, it->bytes.data(), it->bytes.size(), 0,
               reinterpret_cast<const sockaddr*>(it->to.data()),
               static_cast<socklen_t>(it->to.size()));
      it = delayed_.erase(it);
    }
    for (size_t i = 1, p = 0; p < peers_.size(); ++p) {
      Peer& peer = peers_[p];
      if (peer.kind == Kind::kListening) continue;
      const short revents = wanted[i++].revents;
      if ((revents & POLLIN) == 0) continue;
      if (peer.kind == Kind::kNetbios) {
        ServeNetbios(peer);
      } else {
        ServeAccept(peer);
      }
    }
  }
}

}  // namespace kestrin::testing
