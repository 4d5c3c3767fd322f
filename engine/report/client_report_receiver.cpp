#include "engine/report/client_report_receiver.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "common/registry.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/report/client_report_datagram.h"
#include "engine/report/client_report_files.h"
#include "engine/report/smart_folder_bound.h"
#include "platform/codepage.h"
#include "platform/socket_error.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1002";
constexpr char16_t kFunctionName[] = u"Reports_Print";
constexpr char16_t kMessageNoReceiver[] = u"0003";

// The interface a datagram came in on, or 0 when the kernel did not say.
uint32_t ArrivalInterface(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO &&
        c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      return info.ipi_ifindex > 0 ? static_cast<uint32_t>(info.ipi_ifindex) : 0;
    }
  }
  return 0;
}

}  // namespace

uint16_t ClientReportPortRead() {
  char value[kRegistryValueBytes] = {};
  if (RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueClientReportPort, value,
                        sizeof value, 0, 0) != 1) {
    return kClientReportPort;
  }
  std::string_view text(value);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return kClientReportPort;
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535) {
    return 0;
  }
  return static_cast<uint16_t>(port);
}

ClientReportReceiver::ClientReportReceiver(ClientReportPool::Store store,
                                           ClientReportPool::Finished finished,
                                           NeighbourMacRead neighbours)
    : store_(std::move(store)), finished_(std::move(finished)), known_(std::move(neighbours)) {}

uint32_t ClientReportReceiver::Open(uint16_t port) {
  // No SO_REUSEADDR: a UDP port needs none to be bound again after a restart, and with it another
  // local program could bind the same port and take the reports.
  platform::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return platform::WsaErrorFromErrno(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return platform::WsaErrorFromErrno(errno);
  }
  // Each datagram tells the interface it came in on: a client is home only on that link.
  const int on = 1;
  if (::setsockopt(socket.Get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
    return platform::WsaErrorFromErrno(errno);
  }
  // The receiver takes datagrams as fast as they come, but a flood must not fill the socket's queue
  // while it is busy: the kernel would drop whatever comes then, whoever sent it. Without the right
  // to force it, the size stops at the system's limit (net.core.rmem_max).
  const int bufferBytes = kClientReportReceiveBuffer;
  if (::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) !=
      0) {
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  }
  try {
    buffer_.assign(kClientReportLargest, 0);
    pool_ = std::make_unique<ClientReportPool>(kClientReportWorkers, kClientReportQueue, store_,
                                               finished_);
  } catch (const std::exception&) {
    pool_.reset();
  }
  if (!pool_ || pool_->Workers() == 0) {
    pool_.reset();
    return platform::kWsaNotEnoughMemory;
  }
  socket_ = std::move(socket);
  return 0;
}

size_t ClientReportReceiver::Receive() {
  if (!socket_ || !pool_) return 0;
  ClientFolderRefusalsFlush(false);
  SmartFolderRoomLogFlush(false);
  std::string listPath;
  if (!Folders.install.empty() &&
      PathArg(SettingsFilePath(PathArg(Folders.install), kDeviceListFileName)).ToUtf8(listPath)) {
    if (known_.Refresh(listPath)) SmartFolderStoredClientsSet(known_.Clients());
  }
  size_t handed = 0;
  for (size_t turn = 0; turn < kClientReportBurst; ++turn) {
    // MSG_TRUNC gives the datagram's real size even when the buffer held only its start.
    sockaddr_in from{};
    iovec data{buffer_.data(), buffer_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(socket_.Get(), &message, MSG_TRUNC | MSG_DONTWAIT);
    if (received < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const auto size = static_cast<size_t>(received);
    if (!ClientReportSizeAcceptable(std::span<const uint8_t>(buffer_), size)) continue;
    StampRecordA now{};
    StampNowA(&now);
    // A report sent in the name of a known client that reports from its home is dropped here.
    const std::optional<ClientOrigin> origin = known_.Classify(
        std::string_view(reinterpret_cast<const char*>(buffer_.data()), kClientReportMacChars),
        ntohl(from.sin_addr.s_addr), ArrivalInterface(message));
    if (!origin) continue;
    try {
      if (pool_->Submit(std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + size), now,
                        *origin)) {
        ++handed;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  return handed;
}

void ClientReportReceiver::Close() {
  socket_.Reset();
  pool_.reset();
  ClientFolderRefusalsFlush(true);
  SmartFolderRoomLogFlush(true);
}

bool ClientReportReceiverStart(ClientReportReceiver& receiver) {
  SmartFolderLimitSet(SmartFolderLimitRead());
  const uint16_t port = ClientReportPortRead();
  const uint32_t error = port == 0 ? platform::kWsaInvalidArgument : receiver.Open(port);
  if (error == 0) return true;
  const std::u16string text = u" Reports_Print Client reports not received: port " +
                              platform::Utf8ToUtf16(port == 0 ? "invalid" : std::to_string(port)) +
                              u" error " + platform::Utf8ToUtf16(std::to_string(error));
  EngineLogWrite(kLogFailure, kFunctionNumber, text, kMessageNoReceiver, kFunctionName);
  return false;
}

}  // namespace kestrin
