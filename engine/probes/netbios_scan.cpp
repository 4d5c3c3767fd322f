#include "engine/probes/netbios_scan.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

#include "common/os_class.h"
#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/probes/netbios_packet.h"
#include "engine/probes/probe_log.h"
#include "platform/socket_error.h"

namespace kestrin {
namespace {

// DeviceEntry::netbiosFoundBy: the MAC came from the answer's unit id.
constexpr uint8_t kNetbiosMacTaken = 0x02;

// ICMP destination unreachable, port unreachable.
constexpr uint8_t kIcmpUnreachable = 3;
constexpr uint8_t kIcmpPortUnreachable = 3;

uint8_t& SentMark(DeviceEntry& device) { return ProbeSentMark(device, kProbeNetbios); }
uint8_t& AnswerMark(DeviceEntry& device) { return ProbeAnswerMark(device, kProbeNetbios); }

// The first asked device at `addressNet`, or null.
DeviceEntry* AskedDevice(uint32_t addressNet) {
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (SentMark(device) == 1 && device.addressNet == addressNet) return &device;
  }
  return nullptr;
}

// Reads one entry of the socket's error queue. Returns false when the queue is empty. A port
// unreachable that the asked device itself sent makes that device alive without NetBIOS; every
// other entry (a host unreachable from this host, an error from a router) is dropped.
bool ErrorQueueEntryRead(int socket) {
  sockaddr_in target{};
  uint8_t quoted[64];
  iovec data{quoted, sizeof quoted};
  alignas(cmsghdr) uint8_t control[256];
  msghdr message{};
  message.msg_name = &target;
  message.msg_namelen = sizeof target;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  if (::recvmsg(socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;

  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
    if (c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in))) continue;
    const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    sockaddr_in offender;
    std::memcpy(&offender, SO_EE_OFFENDER(error), sizeof offender);
    if (error->ee_origin != SO_EE_ORIGIN_ICMP || error->ee_type != kIcmpUnreachable ||
        error->ee_code != kIcmpPortUnreachable || offender.sin_family != AF_INET ||
        message.msg_namelen < sizeof target || target.sin_family != AF_INET ||
        ntohs(target.sin_port) != kNbtPort || offender.sin_addr.s_addr != target.sin_addr.s_addr) {
      continue;
    }
    if (DeviceEntry* device = AskedDevice(target.sin_addr.s_addr)) {
      device->alive = 1;
      device->foundBy |= kFoundAnswered;
      AnswerMark(*device) = kNbtRefused;
    }
  }
  return true;
}

// Applies every entry waiting in the error queue; returns how many there were.
int ErrorQueueDrain(int socket) {
  int entries = 0;
  while (ErrorQueueEntryRead(socket)) ++entries;
  return entries;
}

// Applies a node-status answer from the device's own address to the device.
int AnswerApply(DeviceEntry& device, std::span<const uint8_t> datagram) {
  device.alive = 1;
  AnswerMark(device) = kNbtAnswered;
  const NbtAnswer answer = NbtAnswerRead(datagram);
  switch (answer.result) {
    case kNbtAnswerTooShort:
    case kNbtAnswerNotPositive:
    case kNbtAnswerNotOne:
    case kNbtAnswerNotStatus:
      AnswerMark(device) = kNbtBadAnswer;
      return answer.result;
    default:
      break;
  }
  if (device.flags == 0) device.type = kOsNetbios;
  std::memset(device.netbiosName, 0, sizeof device.netbiosName);
  std::memset(device.workgroup, 0, sizeof device.workgroup);
  static_assert(sizeof device.netbiosName >= sizeof answer.name);
  static_assert(sizeof device.workgroup >= sizeof answer.workgroup);
  std::memcpy(device.netbiosName, answer.name, sizeof answer.name);
  std::memcpy(device.workgroup, answer.workgroup, sizeof answer.workgroup);
  if (answer.nameCount == 1 && device.flags == 0) device.type = kOsNetbiosOneName;
  if (answer.result == kNbtAnswerNoName) {
    AnswerMark(device) = kNbtNoName;
    return answer.result;
  }

  // A unit id fills only a MAC that nothing else supplied.
  uint32_t macHead = 0, unitHead = 0;
  std::memcpy(&macHead, device.mac, 4);
  std::memcpy(&unitHead, answer.unitId, 4);
  if (answer.hasUnitId && macHead == 0 && unitHead != 0) {
    std::memcpy(device.mac, answer.unitId, sizeof answer.unitId);
    device.netbiosFoundBy |= kNetbiosMacTaken;
  }
  return kNbtAnswerParsed;
}

// Errors after which no query can have gone out: the network is down or the system failed.
bool NetworkDownClass(uint32_t error) {
  return error == platform::kWsaNetworkDown || error == platform::kWsaSystemNotReady ||
         error == platform::kWsaNotEnoughMemory || error == platform::kWsaSystemCallFailure;
}

bool Eligible(const DeviceEntry& device) {
  return device.addressNet != 0 && (device.flags & kDeviceExcluded) == 0 &&
         device.type != kOsPrinter && device.type != kOsNetworkHardware && device.type != kOsUps;
}

bool Pending(DeviceEntry& device) {
  return SentMark(device) == 1 && AnswerMark(device) == kNbtNoAnswer;
}

}  // namespace

int NbtSocketOpen(platform::UniqueFd& socket, uint32_t* errOut) {
  auto failed = [&](int step) {
    if (errOut) *errOut = platform::WsaErrorFromErrno(errno);
    socket.Reset();
    return step;
  };
  socket.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP));
  if (!socket) return failed(1);
  const int on = 1, bytes = kNbtSocketBufferBytes;
  if (::setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return failed(2);
  if (::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) {
    return failed(3);
  }
  if (::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) {
    return failed(4);
  }
  // Without its error queue an unconnected UDP socket never hears of a refusal.
  if (::setsockopt(socket.Get(), SOL_IP, IP_RECVERR, &on, sizeof on) != 0) return failed(1);
  return 0;
}

int NbtEventWait(int socket, int mask, int timeoutMs) {
  pollfd wanted{socket, 0, 0};
  if (mask & kNbtEventRead) wanted.events |= POLLIN;
  if (mask & kNbtEventWrite) wanted.events |= POLLOUT;
  for (;;) {
    const int ready = ::poll(&wanted, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (ready > 0) return (wanted.revents & POLLNVAL) != 0 ? -1 : 1;
    if (ready == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int NbtQuerySend(int socket, DeviceEntry& device, uint32_t* errOut) {
  NbtQuery query = NbtQueryBuild(device.addressNet);
  NbtHeaderHton(query);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kNbtPort);
  target.sin_addr.s_addr = device.addressNet;
  auto send = [&] {
    return ::sendto(socket, &query, sizeof query, MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&target), sizeof target) >= 0;
  };

  bool waited = false, retried = false;
  for (;;) {
    if (send()) return 0;
    const int err = errno;
    if (err == EAGAIN && !waited) {
      // The send buffer is full: wait until it has room, then send once more.
      waited = true;
      if (NbtEventWait(socket, kNbtEventWrite, -1) != 1) {
        if (errOut) *errOut = platform::WsaErrorFromErrno(errno);
        AnswerMark(device) = kNbtWaitFailed;
        return 1;
      }
      continue;
    }
    // A refusal that an earlier device sent is reported by the next send on the socket; it is
    // not this device's failure. Apply it and send again.
    if (err != EAGAIN && !retried && ErrorQueueDrain(socket) > 0) {
      retried = true;
      continue;
    }
    if (errOut) *errOut = platform::WsaErrorFromErrno(err);
    AnswerMark(device) = kNbtSendFailed;
    return 2;
  }
}

int NbtReplyParse(int socket) {
  if (ErrorQueueEntryRead(socket)) return 1;
  uint8_t buffer[kNbtReceiveBytes];
  sockaddr_in sender{};
  socklen_t senderLength = sizeof sender;
  const ssize_t received = ::recvfrom(socket, buffer, sizeof buffer, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&sender), &senderLength);
  // A refusal also shows here as an error once; its details wait in the error queue.
  if (received < 0) return 1;
  if (senderLength < sizeof sender || sender.sin_family != AF_INET) return 2;
  const std::span<const uint8_t> datagram(buffer, static_cast<size_t>(received));

  DeviceEntry* device = AskedDevice(sender.sin_addr.s_addr);
  uint16_t id = 0;
  if (device == nullptr || !NbtDatagramTransactionId(datagram, id) ||
      id != NbtTransactionId(device->addressNet)) {
    return 2;
  }
  return AnswerApply(*device, datagram);
}

int NBT1_Scanner() {
  platform::UniqueFd socket;
  uint32_t error = 0;
  if (NbtSocketOpen(socket, &error) != 0) {
    ProbeScanFailureLog(u"1103", u"NBT1_Scanner", kNbtScanSocketFailed, error);
    return kNbtScanSocketFailed;
  }
  const int fd = socket.Get();
  // A stored burst size of 0 counts as 1.
  const int burst = std::max<int>(EngineSettings.probeBurstSize, 1);
  const int pauseMs = EngineSettings.probeBurstPauseMs;
  const int count = DeviceCount;

  int asked = 0, sent = 0;
  uint32_t lastError = 0;
  for (int i = 0; i < count && SearchAbort.load() == 0; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (!Eligible(device)) continue;
    SentMark(device) = 1;
    AnswerMark(device) = kNbtNoAnswer;
    uint32_t sendError = 0;
    if (NbtQuerySend(fd, device, &sendError) != 0) {
      SentMark(device) = 0;
      lastError = sendError;
    } else {
      ++sent;
      // Answers already waiting are read now, so the receive buffer never fills. A peer that
      // floods the socket cannot hold the loop: no more datagrams are read than queries sent.
      for (int read = 0; read < sent && NbtEventWait(fd, kNbtEventRead, 0) == 1; ++read) {
        NbtReplyParse(fd);
      }
    }
    if (++asked % burst == 0 && pauseMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  }

  if (sent > 0) {
    const auto drainStart = std::chrono::steady_clock::now();
    for (int turn = 0; turn < kNbtDrainMaxTurns && SearchAbort.load() == 0; ++turn) {
      int pending = 0;
      for (int i = 0; i < count; ++i) pending += Pending(DeviceTable[static_cast<size_t>(i)]);
      for (int j = 0; j < pending && NbtEventWait(fd, kNbtEventRead, 0) == 1; ++j) {
        NbtReplyParse(fd);
      }
      pending = 0;
      for (int i = 0; i < count; ++i) pending += Pending(DeviceTable[static_cast<size_t>(i)]);
      const auto elapsed = std::chrono::steady_clock::now() - drainStart;
      if (pending == 0 || elapsed > std::chrono::milliseconds(kNbtDrainMaxMs)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kNbtDrainTurnMs));
    }
  }

  bool anyKept = false;
  for (int i = 0; i < count; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (SentMark(device) != 1) continue;
    anyKept = true;
    if (AnswerMark(device) == kNbtNoAnswer &&
        ProbeAnswerMark(device, kProbeIcmp) == kIcmpAnswered) {
      AnswerMark(device) = kNbtPingedOnly;
    }
  }
  int result = kNbtScanDone;
  if (!anyKept && SearchAbort.load() == 0 && NetworkDownClass(lastError)) {
    result = kNbtScanNetworkDown;
  }
  socket.Reset();
  if (result != kNbtScanDone) ProbeScanFailureLog(u"1103", u"NBT1_Scanner", result, lastError);
  return result;
}

}  // namespace kestrin
