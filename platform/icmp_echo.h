#pragma once
// ICMP echo in place of the IP helper's asynchronous echo requests: many requests in flight on one
// socket, each completed exactly once, answered or timed out, when its owner polls.
//
// The socket is an unprivileged ping socket (SOCK_DGRAM, IPPROTO_ICMP) where the system allows
// one, else a raw ICMP socket. A reply counts only when its identifier is the session's, and its
// sequence number and its source address are those of a request still waiting; anything else
// (a reply from an address that was not asked, a duplicate, a late reply) is ignored.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrin::platform {

// What an echo reply carries that the matching needs.
struct IcmpEchoReply {
  uint16_t identifierNet = 0;  // network byte order, as on the wire
  uint16_t sequence = 0;       // host order
};

// Parses one datagram read from an ICMP socket; a raw socket's datagrams start with the IPv4
// header. True only for a well-formed echo reply (a raw socket's also with a valid checksum).
bool IcmpEchoReplyParse(std::span<const uint8_t> datagram, bool withIpHeader, IcmpEchoReply& out);

// Which socket to open: a ping socket where allowed, else a raw one; or only a raw one.
enum class IcmpSocketChoice { kPingThenRaw, kRawOnly };

class IcmpEchoSession {
 public:
  // Called once per request: its token and whether an echo reply came back in time.
  using Completion = std::function<void(size_t token, bool answered)>;

  // Opens the socket. Returns 0 or the Windows error (when neither kind of socket may be had).
  uint32_t Open(IcmpSocketChoice choice = IcmpSocketChoice::kPingThenRaw);
  bool UsesRawSocket() const { return raw_; }
  // The identifier of every request, network byte order, and the sequence number of the last
  // request sent (for diagnostics and tests).
  uint16_t IdentifierNet() const { return identifierNet_; }
  uint16_t LastSequence() const { return requests_.empty() ? 0 : requests_.back().sequence; }

  // Sends one echo request carrying `data` to `addressNet` (network byte order). Its completion
  // runs in a later Poll: on the reply, or `timeoutMs` after the send. A request that cannot be
  // sent at all completes, unanswered, in the next Poll; its Windows error is returned.
  uint32_t Send(uint32_t addressNet, std::span<const uint8_t> data, size_t token, int timeoutMs);

  // Waits at most `waitMs` for completions to become due, runs every one that is due and
  // returns how many ran (returning as soon as at least one ran). Without a socket (never opened,
  // or its opening failed) every outstanding request completes at once, unanswered.
  size_t Poll(int waitMs, const Completion& complete);

  // Requests whose completion has not run yet.
  size_t Outstanding() const { return outstanding_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Request {
    uint32_t addressNet;
    uint16_t sequence;
    bool done;
    size_t token;
  };
  static uint64_t Key(uint32_t addressNet, uint16_t sequence) {
    return static_cast<uint64_t>(addressNet) << 16 | sequence;
  }
  bool FreeSequence(uint32_t addressNet, uint16_t& sequence);
  void Finish(size_t index, bool answered, const Completion& complete);
  size_t ReadReplies(const Completion& complete);
  size_t RunDue(Clock::time_point now, const Completion& complete);

  UniqueFd fd_;
  bool raw_ = false;
  uint16_t identifierNet_ = 0;
  uint16_t nextSequence_ = 0;
  size_t outstanding_ = 0;
  // One entry per request sent, so the bookkeeping grows with the number of requests.
  std::vector<Request> requests_;
  // Requests waiting for a reply, by (address, sequence).
  std::unordered_map<uint64_t, size_t> waiting_;
  // Deadlines, earliest first; requests that could not be sent are due at once.
  using Deadline = std::pair<Clock::time_point, size_t>;
  std::priority_queue<Deadline, std::vector<Deadline>, std::greater<Deadline>> deadlines_;
};

}  // namespace kestrin::platform
