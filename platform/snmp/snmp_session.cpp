#include "platform/snmp/snmp_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

#include "platform/poll_wait.h"
#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_session_core.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace detail {
namespace {

// Answers that wait in the socket are read in batches of this many, so that one busy session
// cannot hold back the timers of the others.
constexpr int kReadBatch = 64;
// Off the reactor thread, a full send buffer is waited out this long before a send counts as
// failed; the reactor thread itself never waits for room.
constexpr auto kSendWait = std::chrono::milliseconds(1000);
constexpr int kSocketBufferBytes = 1 << 20;

sockaddr_in ToSockaddr(const SnmpEndpoint& endpoint) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(endpoint.address);
  sa.sin_port = htons(endpoint.port);
  return sa;
}

}  // namespace

SnmpSessionCore::SnmpSessionCore(std::shared_ptr<SnmpReactor> reactor, UniqueFd fd,
                                 SnmpReplyCallback callback, void* context)
    : reactor_(std::move(reactor)), fd_(std::move(fd)), callback_(callback), context_(context) {}

bool SnmpSessionCore::SendBytes(const std::vector<uint8_t>& bytes, const SnmpEndpoint& to) {
  const sockaddr_in sa = ToSockaddr(to);
  // Every session and every callback of the process shares the reactor thread: there a full
  // buffer is a lost datagram, which the request's time-out and retries deal with.
  const bool mayWait = !reactor_->OnReactorThread();
  const auto deadline = PollClock::now() + kSendWait;
  for (;;) {
    const ssize_t n = ::sendto(fd_.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n == static_cast<ssize_t>(bytes.size())) return true;
    if (n < 0 && errno == EINTR) continue;
    const bool full = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS);
    if (!full || !mayWait || PollClock::now() >= deadline) {
      SetLastErrorFromErrno(n < 0 ? errno : EMSGSIZE);
      return false;
    }
    pollfd p{fd_.Get(), POLLOUT, 0};
    PollUntil(&p, 1, deadline);
  }
}

int SnmpSessionCore::Send(const SnmpRequest& request) {
  if (closed_) return kSnmpSendClosed;
  SnmpPending entry;
  {
    SnmpMessage message;
    message.version = request.version;
    message.community.assign(request.community);
    message.pdu.type = request.type;
    message.pdu.requestId = request.requestId;
    if (request.type == SnmpPduType::kGetBulk) {
      message.pdu.errorStatus = request.nonRepeaters;
      message.pdu.errorIndex = request.maxRepetitions;
    }
    message.pdu.varbinds.assign(request.varbinds.begin(), request.varbinds.end());
    if (!SnmpEncodeMessage(message, entry.bytes)) return kSnmpSendEncodeFailed;
    entry.community = std::move(message.community);
  }
  entry.destination = request.destination;
  entry.version = request.version;
  entry.type = request.type;
  entry.timeoutMs = request.timeoutMs;
  entry.retriesLeft = request.retries;
  entry.context = request.context;
  // A request with a span waits no try beyond it.
  SnmpClock::time_point firstWakeUp;
  {
    const auto now = SnmpClock::now();
    entry.lastSentAt = now;
    firstWakeUp = now + std::chrono::milliseconds(request.timeoutMs);
    if (request.spanMs != 0) {
      entry.doubling = true;
      entry.deadline = now + std::chrono::milliseconds(request.spanMs);
      if (entry.retriesLeft == 0 || firstWakeUp > entry.deadline) firstWakeUp = entry.deadline;
    }
  }
  // The entry may be answered and erased as soon as the lock below is released: send a copy.
  const std::vector<uint8_t> bytes = entry.bytes;

  // The request is pending before its first byte leaves, so that no answer can come too early.
  uint64_t sequence = 0;
  {
    std::lock_guard lock(pendingMutex_);
    if (closed_) return kSnmpSendClosed;
    if (pending_.count(request.requestId)) return kSnmpSendDuplicateId;
    sequence = entry.sequence = nextSequence_++;
    pending_.emplace(request.requestId, std::move(entry));
  }
  if (!SendBytes(bytes, request.destination)) {
    std::lock_guard lock(pendingMutex_);
    const auto it = pending_.find(request.requestId);
    if (it != pending_.end() && it->second.sequence == sequence) pending_.erase(it);
    return kSnmpSendFailed;
  }
  reactor_->Schedule({firstWakeUp, key, request.requestId, sequence});
  return kSnmpSendOk;
}

bool SnmpSessionCore::Cancel(uint32_t requestId) {
  std::lock_guard lock(pendingMutex_);
  return pending_.erase(requestId) != 0;
}

void SnmpSessionCore::Close() {
  {
    std::lock_guard lock(pendingMutex_);
    if (closed_.exchange(true)) return;
    pending_.clear();
  }
  reactor_->Remove(key, fd_.Get());
  // Callbacks run only on the reactor thread, one at a time: from there none of ours can be
  // running now; from elsewhere, wait for the one that may be.
  if (!reactor_->OnReactorThread()) std::lock_guard wait(callbackMutex_);
}

void SnmpSessionCore::Deliver(const SnmpReply& reply) {
  std::lock_guard lock(callbackMutex_);
  if (closed_) return;
  callback_(reply, context_);
}

void SnmpSessionCore::OnReadable(std::vector<uint8_t>& buffer, SnmpMessage& scratch) {
  for (int i = 0; i < kReadBatch && !closed_; ++i) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(fd_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // drained (EAGAIN), or an error report the next read clears
    }
    if (from.sin_family != AF_INET) continue;
    if (!SnmpDecodeMessage({buffer.data(), static_cast<size_t>(n)}, scratch)) continue;
    if (scratch.pdu.type != SnmpPduType::kResponse) continue;

    const SnmpEndpoint source{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    SnmpPending request;
    {
      std::lock_guard lock(pendingMutex_);
      const auto it = pending_.find(scratch.pdu.requestId);
      if (it == pending_.end()) continue;
      const SnmpPending& p = it->second;
      if (p.destination != source || p.version != scratch.version ||
          p.community != scratch.community) {
        continue;  // not the agent we asked: the request keeps waiting for its own answer
      }
      request = std::move(it->second);
      pending_.erase(it);
    }
    SnmpReply reply;
    reply.outcome = SnmpOutcome::kAnswer;
    reply.requestId = scratch.pdu.requestId;
    reply.requestType = request.type;
    reply.version = request.version;
    reply.destination = request.destination;
    reply.community = request.community;
    reply.context = request.context;
    reply.answer = &scratch;
    reply.resends = request.resends;
    reply.lastSentAt = request.lastSentAt;
    Deliver(reply);
  }
}

void SnmpSessionCore::OnTimer(uint32_t requestId, uint64_t sequence) {
  SnmpPending request;
  std::vector<uint8_t> resend;
  SnmpEndpoint resendTo;
  SnmpClock::time_point wakeUp;
  {
    std::lock_guard lock(pendingMutex_);
    const auto it = pending_.find(requestId);
    if (it == pending_.end() || it->second.sequence != sequence) return;
    SnmpPending& p = it->second;
    const auto now = SnmpClock::now();
    const bool spanLeft = !p.doubling || now < p.deadline;
    if (p.retriesLeft > 0 && spanLeft) {
      --p.retriesLeft;
      ++p.resends;
      resend = p.bytes;
      resendTo = p.destination;
      p.lastSentAt = now;
      if (p.doubling) p.timeoutMs *= 2;
      wakeUp = now + std::chrono::milliseconds(p.timeoutMs);
      if (p.doubling && (p.retriesLeft == 0 || wakeUp > p.deadline)) wakeUp = p.deadline;
    } else if (p.doubling && spanLeft) {
      wakeUp = p.deadline;  // woken early: the span is not over yet
    } else {
      request = std::move(p);
      pending_.erase(it);
    }
  }
  if (!resend.empty()) {
    // Outside the lock, so that a sender or canceller of this session never waits on the socket.
    // An answer or a cancel that comes meanwhile makes the next timer find nothing.
    reactor_->Schedule({wakeUp, key, requestId, sequence});
    SendBytes(resend, resendTo);  // a failed resend is a lost datagram: wait on
    return;
  }
  if (wakeUp != SnmpClock::time_point{}) {
    reactor_->Schedule({wakeUp, key, requestId, sequence});
    return;
  }
  SnmpReply reply;
  reply.outcome = SnmpOutcome::kTimeout;
  reply.requestId = requestId;
  reply.requestType = request.type;
  reply.version = request.version;
  reply.destination = request.destination;
  reply.community = request.community;
  reply.context = request.context;
  reply.resends = request.resends;
  reply.lastSentAt = request.lastSentAt;
  Deliver(reply);
}

}  // namespace detail

bool SnmpEndpointFromText(std::string_view text, uint16_t port, SnmpEndpoint& out) {
  if (text.empty() || text.size() > 15) return false;
  uint32_t address = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    uint32_t octet = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      octet = octet * 10 + static_cast<uint32_t>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || octet > 255) return false;
    address = (address << 8) | octet;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  if (i != text.size()) return false;
  out.address = address;
  out.port = port;
  return true;
}

std::string SnmpEndpointText(const SnmpEndpoint& endpoint) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (endpoint.address >> 24) & 0xFF,
                (endpoint.address >> 16) & 0xFF, (endpoint.address >> 8) & 0xFF,
                endpoint.address & 0xFF);
  return text;
}

std::unique_ptr<SnmpSession> SnmpSession::Open(SnmpReplyCallback callback, void* sessionContext) {
  auto reactor = detail::SnmpReactor::Shared();
  if (!reactor) return nullptr;
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  // Sweeps send to every hub or device at once; give their answers room.
  const int size = detail::kSocketBufferBytes;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  socklen_t len = sizeof local;
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&local), &len);

  const int rawFd = fd.Get();
  auto core =
      std::make_shared<detail::SnmpSessionCore>(reactor, std::move(fd), callback, sessionContext);
  core->localPort = ntohs(local.sin_port);
  core->key = reactor->Add(core, rawFd);
  if (core->key == 0) return nullptr;
  return std::make_unique<SnmpSession>(std::move(core));
}

SnmpSession::SnmpSession(std::shared_ptr<detail::SnmpSessionCore> core) : core_(std::move(core)) {}

SnmpSession::~SnmpSession() { Close(); }

int SnmpSession::Send(const SnmpRequest& request) { return core_->Send(request); }

bool SnmpSession::Cancel(uint32_t requestId) { return core_->Cancel(requestId); }

void SnmpSession::Close() { core_->Close(); }

uint16_t SnmpSession::LocalPort() const { return core_->localPort; }

namespace {
std::mutex startupMutex;
std::shared_ptr<detail::SnmpReactor> startupReactor;
}  // namespace

uint32_t SnmpStartup() {
  std::lock_guard lock(startupMutex);
  if (!startupReactor) startupReactor = detail::SnmpReactor::Shared();
  return startupReactor ? kErrorSuccess : GetLastError();
}

void SnmpCleanup() {
  std::shared_ptr<detail::SnmpReactor> released;
  std::lock_guard lock(startupMutex);
  released.swap(startupReactor);
}

}  // namespace kestrin::platform
