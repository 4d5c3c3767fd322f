#pragma once
// Scripted peers of the probe tests, for what no real daemon can be made to do: NetBIOS answers
// that are wrong in one chosen way or come late, TCP ports that only accept, a telnet server that
// sends its banner without negotiating, and a tiny inetd that hands each connection to a real
// telnet daemon. Each socket is made inside a namespace of the lab and bound to one address of
// it; one thread serves them all until the peers are destroyed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrin::testing {

// A NetBIOS peer's answer to a query, and how long after the query it goes out.
struct NbtPeerReply {
  std::string bytes;
  std::chrono::milliseconds delay{0};
};
// Builds the reply from the query's transaction id; none: the query is read and dropped.
using NbtPeerScript = std::function<std::optional<NbtPeerReply>(uint16_t transactionId)>;

class ProbePeers {
 public:
  ProbePeers();
  ~ProbePeers();
  ProbePeers(const ProbePeers&) = delete;
  ProbePeers& operator=(const ProbePeers&) = delete;

  // UDP port 137 of `address`, answering by `script`.
  void NetbiosPeer(const std::string& ns, const std::string& address, NbtPeerScript script);
  // A TCP port that accepts connections and never reads or writes.
  void ListeningPort(const std::string& ns, const std::string& address, uint16_t port);
  // A TCP port that sends `greeting` to every connection and keeps it open.
  void GreetingPort(const std::string& ns, const std::string& address, uint16_t port,
                    std::string greeting);
  // A TCP port whose every connection is handed to `argv` as its standard input and output,
  // as inetd does.
  void InetdPort(const std::string& ns, const std::string& address, uint16_t port,
                 std::vector<std::string> argv);

  // Starts serving; call once every peer is added.
  void Start();

 private:
  enum class Kind { kNetbios, kListening, kGreeting, kInetd };
  struct Peer {
    Kind kind = Kind::kListening;
    platform::UniqueFd socket{};
    NbtPeerScript script{};
    std::string greeting{};
    std::vector<std::string> argv{};
  };
  struct Delayed {
    std::chrono::steady_clock::time_point due;
    int socket;
    std::string bytes;
    std::vector<uint8_t> to;  // sockaddr_in
  };
  void Add(Kind kind, const std::string& ns, int type, const std::string& address, uint16_t port,
           Peer peer);
  void Serve();
  void ServeNetbios(Peer& peer);
  void ServeAccept(Peer& peer);

  std::vector<Peer> peers_;
  std::vector<Delayed> delayed_;
  std::vector<platform::UniqueFd> connections_;
  std::vector<pid_t> children_;
  platform::UniqueFd stop_;
  std::thread thread_;
};

}  // namespace kestrin::testing
