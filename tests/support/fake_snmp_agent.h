#pragma once
// An SNMP agent on a loopback port, built on our own codec, for what real agents cannot be made
// to do: answer twice, answer from another port, answer with another community, send bytes that
// do not decode, answer late by an exact amount, or not answer at all.

#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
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

  FakeSnmpAgent();
  ~FakeSnmpAgent();
  FakeSnmpAgent(const FakeSnmpAgent&) = delete;
  FakeSnmpAgent& operator=(const FakeSnmpAgent&) = delete;

  platform::SnmpEndpoint Endpoint() const;  // 127.0.0.1 and the agent's port
  uint16_t Port() const { return port_; }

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
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;  // guards responder_, objects_, received_
  Responder responder_;
  std::map<platform::SnmpOid, platform::SnmpValue> objects_;
  std::vector<std::vector<uint8_t>> received_;
  std::thread thread_;
};

}  // namespace kestrin::testing
