#include "tests/support/fake_snmp_agent.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_oid.h"

namespace kestrin::testing {
namespace {

using platform::SnmpMessage;
using platform::SnmpSyntax;

platform::UniqueFd BoundSocket(uint32_t address, uint16_t& port) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) throw std::runtime_error("socket failed");
  const int size = 1 << 20;  // room for a sweep's burst of requests
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    throw std::runtime_error("bind failed");
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  port = ntohs(sa.sin_port);
  return fd;
}

void SendTo(int fd, const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void DefaultResponder(FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
  agent.Reply(agent.Answer(request), from);
}

}  // namespace

FakeSnmpAgent::FakeSnmpAgent(const char* address) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, address, &parsed) != 1) throw std::invalid_argument(address);
  address_ = ntohl(parsed.s_addr);
  socket_ = BoundSocket(address_, port_);
  uint16_t otherPort = 0;
  otherSocket_ = BoundSocket(address_, otherPort);
  responder_ = DefaultResponder;
  thread_ = std::thread([this] { Run(); });
}

FakeSnmpAgent::~FakeSnmpAgent() {
  stopping_ = true;
  thread_.join();
}

platform::SnmpEndpoint FakeSnmpAgent::Endpoint() const { return {address_, port_}; }

void FakeSnmpAgent::SetFaults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  loss_.seed(faults.lossSeed);
  jitter_.seed(faults.lossSeed);
  lost_ = 0;
  heard_ = 0;
}

uint32_t FakeSnmpAgent::Lost() {
  std::lock_guard lock(mutex_);
  return lost_;
}

void FakeSnmpAgent::SetResponder(Responder responder) {
  {
    std::lock_guard lock(mutex_);
    responder_ = responder ? std::move(responder) : Responder(DefaultResponder);
  }
  std::lock_guard waitForTheCallUnderWay(calling_);
}

void FakeSnmpAgent::SetObject(const std::string& oidText, const platform::SnmpValue& value) {
  platform::SnmpOid oid;
  if (!platform::SnmpOidFromText(oidText, oid)) throw std::invalid_argument(oidText);
  std::lock_guard lock(mutex_);
  objects_[oid] = value;
}

SnmpMessage FakeSnmpAgent::Answer(const SnmpMessage& request) {
  std::lock_guard lock(mutex_);
  SnmpMessage answer = request;
  answer.pdu.type = platform::SnmpPduType::kResponse;
  answer.pdu.errorStatus = 0;
  answer.pdu.errorIndex = 0;
  const bool v1 = request.version == platform::SnmpVersion::kV1;
  for (size_t i = 0; i < answer.pdu.varbinds.size(); ++i) {
    auto& vb = answer.pdu.varbinds[i];
    auto miss = [&](SnmpSyntax exception) {
      if (v1) {
        answer = request;
        answer.pdu.type = platform::SnmpPduType::kResponse;
        answer.pdu.errorStatus = platform::kSnmpNoSuchName;
        answer.pdu.errorIndex = static_cast<int32_t>(i + 1);
        return true;
      }
      vb.value = platform::SnmpEmptyValue(exception);
      return false;
    };
    switch (request.pdu.type) {
      case platform::SnmpPduType::kGet: {
        const auto it = objects_.find(vb.name);
        if (it != objects_.end()) {
          vb.value = it->second;
        } else if (miss(SnmpSyntax::kNoSuchObject)) {
          return answer;
        }
        break;
      }
      case platform::SnmpPduType::kGetNext: {
        const auto it = objects_.upper_bound(vb.name);
        if (it != objects_.end()) {
          vb.name = it->first;
          vb.value = it->second;
        } else if (miss(SnmpSyntax::kEndOfMibView)) {
          return answer;
        }
        break;
      }
      case platform::SnmpPduType::kGetBulk:
        // Handled whole below: the rows after each variable.
        return BulkAnswer(request);
      case platform::SnmpPduType::kSet: {
        const auto it = objects_.find(vb.name);
        if (it == objects_.end() || it->second.syntax != vb.value.syntax) {
          answer = request;
          answer.pdu.type = platform::SnmpPduType::kResponse;
          answer.pdu.errorStatus = v1 ? platform::kSnmpNoSuchName : 17;  // notWritable
          answer.pdu.errorIndex = static_cast<int32_t>(i + 1);
          return answer;
        }
        it->second = vb.value;
        break;
      }
      default:
        answer.pdu.errorStatus = platform::kSnmpGenErr;
        answer.pdu.errorIndex = 0;
        return answer;
    }
  }
  return answer;
}

// Non-repeaters and max-repetitions ride in the error fields; every variable gets the rows after
// it, endOfMibView past the last object. The caller holds mutex_.
SnmpMessage FakeSnmpAgent::BulkAnswer(const SnmpMessage& request) {
  SnmpMessage answer = request;
  answer.pdu.type = platform::SnmpPduType::kResponse;
  answer.pdu.errorStatus = 0;
  answer.pdu.errorIndex = 0;
  answer.pdu.varbinds.clear();
  const auto& asked = request.pdu.varbinds;
  const size_t nonRepeaters =
      std::min<size_t>(static_cast<size_t>(std::max(request.pdu.errorStatus, 0)), asked.size());
  const int32_t repetitions = std::max(request.pdu.errorIndex, 0);
  auto next = [&](const platform::SnmpOid& after) {
    const auto it = objects_.upper_bound(after);
    if (it == objects_.end()) {
      return platform::SnmpVarBind{after, platform::SnmpEmptyValue(SnmpSyntax::kEndOfMibView)};
    }
    return platform::SnmpVarBind{it->first, it->second};
  };
  for (size_t i = 0; i < nonRepeaters; ++i) answer.pdu.varbinds.push_back(next(asked[i].name));
  std::vector<platform::SnmpOid> cursors;
  for (size_t i = nonRepeaters; i < asked.size(); ++i) cursors.push_back(asked[i].name);
  for (int32_t r = 0; r < repetitions && !cursors.empty(); ++r) {
    for (platform::SnmpOid& cursor : cursors) {
      platform::SnmpVarBind vb = next(cursor);
      cursor = vb.name;
      answer.pdu.varbinds.push_back(std::move(vb));
    }
  }
  return answer;
}

void FakeSnmpAgent::Reply(const SnmpMessage& message, const sockaddr_in& to) {
  Faults faults;
  bool lost = false;
  uint32_t jitterMs = 0;
  {
    std::lock_guard lock(mutex_);
    faults = faults_;
    if (faults.lossOneIn != 0 && loss_() % faults.lossOneIn == 0) {
      lost = true;
      ++lost_;
    }
    if (faults.jitterMs != 0) jitterMs = jitter_() % (faults.jitterMs + 1);
  }
  const uint32_t holdMs = faults.delayMs + jitterMs +
                          faults.delayPerRowMs * static_cast<uint32_t>(message.pdu.varbinds.size());
  if (holdMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  std::vector<uint8_t> bytes;
  if (!platform::SnmpEncodeMessage(message, bytes)) return;
  if (faults.tooBigAbove != 0 && bytes.size() > faults.tooBigAbove) {
    SnmpMessage tooBig = message;
    tooBig.pdu.errorStatus = platform::kSnmpTooBig;
    tooBig.pdu.errorIndex = 0;
    tooBig.pdu.varbinds.clear();
    if (!platform::SnmpEncodeMessage(tooBig, bytes)) return;
  }
  if (!lost) SendTo(socket_.Get(), bytes, to);
}

void FakeSnmpAgent::ReplyFromOtherPort(const SnmpMessage& message, const sockaddr_in& to) {
  std::vector<uint8_t> bytes;
  if (platform::SnmpEncodeMessage(message, bytes)) SendTo(otherSocket_.Get(), bytes, to);
}

void FakeSnmpAgent::SendRaw(const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
  SendTo(socket_.Get(), bytes, to);
}

std::vector<std::vector<uint8_t>> FakeSnmpAgent::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

void FakeSnmpAgent::Run() {
  std::vector<uint8_t> buffer(65536);
  SnmpMessage request;
  while (!stopping_) {
    pollfd p{socket_.Get(), POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(socket_.Get(), buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    std::lock_guard calling(calling_);
    Responder responder;
    {
      std::lock_guard lock(mutex_);
      received_.emplace_back(buffer.begin(), buffer.begin() + n);
      responder = responder_;
      // Fallen silent: the request is heard and never answered.
      if (faults_.silentAfter != 0 && ++heard_ > faults_.silentAfter) continue;
    }
    if (!platform::SnmpDecodeMessage({buffer.data(), static_cast<size_t>(n)}, request)) continue;
    responder(*this, request, from);
  }
}

}  // namespace kestrin::testing
