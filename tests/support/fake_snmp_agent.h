#pragma once
// An SNMP agent on a loopback port (or on an address of a test network's namespace, made there),
// built on our own codec, for what real agents cannot be made to do: answer twice, answer from
// another port, answer with another community, send bytes that do not decode, answer late by an
// exact amount, or not answer at all; and what a real network and real agents do that the lab
// does not (Faults): lose answers, fall silent partway, refuse answers above a size, take a fixed
// time and a time per row for each answer, jitter.

#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/snmp/snmp_session.h"
#include "platform/snmp/snmp_types.h"
#include "platform/unique_fd.h"

namespace kestrin::testing {

class FakeSnmpAgent {
 public:
  // What the agent does with each request it decodes. The default answers from Objects().
  using Responder = std::function<void(FakeSnmpAgent& agent, const platform::SnmpMessage& request,
                                       const sockaddr_in& from)>;

  // Listens on `address` (dotted IPv4), a port of its own.
  explicit FakeSnmpAgent(const char* address = "127.0.0.1");
  ~FakeSnmpAgent();
  FakeSnmpAgent(const FakeSnmpAgent&) = delete;
  FakeSnmpAgent& operator=(const FakeSnmpAgent&) = delete;

  platform::SnmpEndpoint Endpoint() const;  // its address and port
  uint16_t Port() const { return port_; }

  // What every answer sent with Reply meets. Answers are sent one at a time, as a real agent
  // works: a slow answer holds the ones after it.
  struct Faults {
    // One answer in lossOneIn is lost, chosen by a generator seeded with lossSeed, so that a run
    // loses the same answers every time (0: none is lost).
    uint32_t lossOneIn = 0;
    uint32_t lossSeed = 1;
    // The agent answers so many requests from the faults' setting on, then none (0: it never
    // falls silent).
    uint32_t silentAfter = 0;
    // An answer whose message is larger than this many bytes becomes tooBig (0: any size).
    size_t tooBigAbove = 0;
    // Each answer is held delayMs, and delayPerRowMs more for each of its variables, and up to
    // jitterMs more, evenly spread, by a generator seeded with lossSeed.
    uint32_t delayMs = 0;
    uint32_t delayPerRowMs = 0;
    uint32_t jitterMs = 0;
  };
  void SetFaults(const Faults& faults);
  // The answers the faults dropped so far.
  uint32_t Lost();

  // Sets what the agent does with each request from now on (an empty one: the default answer),
  // and returns once a call of the one before that was under way has ended.
  void SetResponder(Responder responder);
  void SetObject(const std::string& oidText, const platform::SnmpValue& value);

  // The answer a well-behaved agent gives: GET, GETNEXT (endOfMibView or noSuchName past the
  // last object), GETBULK and SET of existing objects.
  platform::SnmpMessage Answer(const platform::SnmpMessage& request);

  void Reply(const platform::SnmpMessage& message, const sockaddr_in& to);
  void ReplyFromOtherPort(const platform::SnmpMessage& message, const sockaddr_in& to);
  void SendRaw(const std::vector<uint8_t>& bytes, const sockaddr_in& to);

  // Every datagram received so far, as it arrived.
  std::vector<std::vector<uint8_t>> Received();

 private:
  void Run();
  platform::SnmpMessage BulkAnswer(const platform::SnmpMessage& request);

  platform::UniqueFd socket_;
  platform::UniqueFd otherSocket_;
  uint32_t address_ = 0;  // host order
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex calling_;  // held while a responder runs
  // guards responder_, objects_, received_, faults_, loss_, jitter_, lost_, heard_
  std::mutex mutex_;
  Responder responder_;
  std::map<platform::SnmpOid, platform::SnmpValue> objects_;
  std::vector<std::vector<uint8_t>> received_;
  Faults faults_;
  std::mt19937 loss_{1};
  std::mt19937 jitter_{1};
  uint32_t lost_ = 0;
  uint32_t heard_ = 0;  // requests since the faults were set
  std::thread thread_;
};

// The agent's answer to `request` with the error `status`, naming variable `index` (0: none).
inline platform::SnmpMessage ErrorAnswer(const platform::SnmpMessage& request, int32_t status,
                                         int32_t index = 1) {
  platform::SnmpMessage answer = request;
  answer.pdu.type = platform::SnmpPduType::kResponse;
  answer.pdu.errorStatus = status;
  answer.pdu.errorIndex = index;
  return answer;
}

// Gives the agent a responder for as long as it lives, then the default again. A responder that
// uses a test's own variables is given through one declared after them, so that a request that
// reaches the agent late (a resend no walk waits for any more) never meets them once they are
// gone.
class ScopedResponder {
 public:
  ScopedResponder(FakeSnmpAgent& agent, FakeSnmpAgent::Responder responder) : agent_(agent) {
    agent_.SetResponder(std::move(responder));
  }
  ~ScopedResponder() { agent_.SetResponder(nullptr); }
  ScopedResponder(const ScopedResponder&) = delete;
  ScopedResponder& operator=(const ScopedResponder&) = delete;

 private:
  FakeSnmpAgent& agent_;
};

}  // namespace kestrin::testing
