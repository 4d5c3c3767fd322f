#pragma once
// A UDP relay that stands between SNMP clients and an agent and holds every answer before it
// passes it on: a fixed time per answer, as a switch a few hops away answers, and a time per value
// the answer carries, as an agent that walks its tables slowly. It can lose answers, by a fixed
// seed, as a lossy link does, and turn an answer above a size into tooBig, as a small agent
// answers. Requests pass at once.
//
// Clients send to its front socket, made in one network namespace; it asks the agent from back
// sockets made in another (the agent's), one per client address, so that every answer finds its
// client. It is bounded: it holds at most kHeldAnswers answers (more are dropped, as a full queue
// drops them) and serves kClients client addresses at a time (the oldest gives its socket up), and
// it stops by itself when its owner ends it or after kLifetime.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kestrin::bench {

class DelayProxy {
 public:
  static constexpr int kClients = 16;
  static constexpr size_t kHeldAnswers = 4096;
  static constexpr std::chrono::minutes kLifetime{30};

  struct Hold {
    std::chrono::microseconds perAnswer{0};
    std::chrono::microseconds perValue{0};
    uint32_t lossOneIn = 0;  // one answer in so many is lost (0: none), chosen by lossSeed
    uint32_t lossSeed = 1;
    size_t tooBigAbove = 0;  // an answer longer than so many bytes becomes tooBig (0: none)
  };

  // Runs a piece of work inside a network namespace (the work makes a socket there).
  using InSpace = std::function<void(const std::function<void()>&)>;

  // Listens on front:frontPort (a socket made by `frontSpace`) and relays to agent:agentPort from
  // sockets made by `agentSpace`. Failure() says what failed.
  DelayProxy(const InSpace& frontSpace, const std::string& front, uint16_t frontPort,
             const InSpace& agentSpace, const std::string& agent, uint16_t agentPort, Hold hold);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  const std::string& Failure() const { return failure_; }
  // Requests passed on so far, by kind: what a client's round trips were spent on.
  struct Requests {
    uint64_t get = 0;
    uint64_t getNext = 0;
    uint64_t getBulk = 0;
    uint64_t other = 0;  // any other PDU, or no SNMP message
  };
  Requests Asked() const {
    return {asked_[0].load(), asked_[1].load(), asked_[2].load(), asked_[3].load()};
  }
  // Requests a client sent again with a request id it had sent before, so far.
  uint64_t Repeated() const { return repeated_; }
  // Answers relayed and the values they carried, and answers dropped, so far.
  uint64_t Relayed() const { return relayed_; }
  uint64_t Values() const { return values_; }
  uint64_t Dropped() const { return dropped_; }
  // Answers lost and answers turned into tooBig, so far.
  uint64_t Lost() const { return lost_; }
  uint64_t TooBig() const { return tooBig_; }

 private:
  void Relay();

  Hold hold_;
  std::string failure_;
  int front_ = -1;
  std::vector<int> back_;  // kClients sockets connected to the agent
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> asked_[4]{};  // GET, GETNEXT, GETBULK, other
  std::atomic<uint64_t> repeated_{0};
  std::atomic<uint64_t> relayed_{0};
  std::atomic<uint64_t> values_{0};
  std::atomic<uint64_t> dropped_{0};
  std::atomic<uint64_t> lost_{0};
  std::atomic<uint64_t> tooBig_{0};
  std::thread thread_;
};

}  // namespace kestrin::bench
