#include "platform/service.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/creation_policy.h"
#include "platform/poll_wait.h"
#include "platform/unique_fd.h"
#include "platform/unix_address.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceCannotAcceptCtrl = 1061;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorServiceRequestTimeout = 1053;
constexpr uintptr_t kHandle = 0x5E41;

// The one service this process dispatches. `lock` guards every field.
struct Dispatcher {
  std::mutex lock;
  std::string name;
  ServiceHandlerFn handler = nullptr;
  void* context = nullptr;
  ServiceStatus status{kServiceWin32OwnProcess, kServiceStartPending, 0, 0, 0, 0, 0};
};
Dispatcher dispatcher;

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  return set;
}

enum class ReadResult { kDone, kClosed, kTimedOut };

// Reads `size` bytes, waiting at most until `deadline` for all of them.
ReadResult ReadUntil(int fd, void* data, size_t size, PollClock::time_point deadline) {
  auto* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    pollfd pfd{fd, POLLIN, 0};
    if (PollUntil(&pfd, 1, deadline) <= 0) return ReadResult::kTimedOut;
    const ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return ReadResult::kClosed;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return ReadResult::kDone;
}

bool SendAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Root, the daemon's own user and members of the allowed group may control the service.
bool PeerAllowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return PolicyUserAllowed(cred.uid, cred.gid);
}

// Calls the handler on the dispatcher's thread, as the service control manager would.
uint32_t Deliver(uint32_t control) {
  ServiceHandlerFn handler;
  void* context;
  {
    std::lock_guard guard(dispatcher.lock);
    handler = dispatcher.handler;
    context = dispatcher.context;
  }
  if (handler == nullptr) return kErrorServiceCannotAcceptCtrl;
  handler(control, 0, nullptr, context);
  return kErrorSuccess;
}

// A control connection that has not yet sent its whole code. The dispatcher's thread serves
// every connection without waiting on any one of them, so that a peer that connects and sends
// nothing cannot hold up the controls of the others, or a stop signal.
struct ControlClient {
  UniqueFd fd;
  uint32_t control = 0;
  size_t received = 0;
  PollClock::time_point deadline;
};

// How long a connection may take to send its code, and how many may wait at once; beyond that
// the one that has waited longest is closed.
constexpr auto kControlCodeWait = std::chrono::milliseconds(1000);
constexpr size_t kControlClientsMax = 8;

// Reads what the peer has sent so far and serves its code once it is whole. Returns true when the
// connection is done with: served, closed, failed, or out of time.
bool ControlClientAdvance(ControlClient& client) {
  auto* bytes = reinterpret_cast<unsigned char*>(&client.control);
  while (client.received < sizeof client.control) {
    const ssize_t n = ::recv(client.fd.Get(), bytes + client.received,
                             sizeof client.control - client.received, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return PollClock::now() >= client.deadline;
    }
    if (n <= 0) return true;
    client.received += static_cast<size_t>(n);
  }
  const uint32_t result = Deliver(client.control);
  unsigned char reply[4 + sizeof(ServiceStatus)];
  std::memcpy(reply, &result, 4);
  {
    std::lock_guard guard(dispatcher.lock);
    std::memcpy(reply + 4, &dispatcher.status, sizeof(ServiceStatus));
  }
  // The answer is the first thing sent on a fresh connection, so it fits the socket's buffer; a
  // peer that does not read it loses it rather than hold the dispatcher up.
  [[maybe_unused]] const ssize_t sent =
      ::send(client.fd.Get(), reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL);
  return true;
}

// Takes every connection that waits on the listener. A peer the policy refuses is closed at once,
// without an answer.
void ControlClientsAccept(int listenFd, std::vector<ControlClient>& clients) {
  for (;;) {
    UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!PeerAllowed(fd.Get())) continue;
    ControlClient client{std::move(fd), 0, 0, PollClock::now() + kControlCodeWait};
    // A peer usually sends its code right after connecting: serve it at once.
    if (ControlClientAdvance(client)) continue;
    if (clients.size() >= kControlClientsMax) clients.erase(clients.begin());
    clients.push_back(std::move(client));
  }
}

// A listening socket at `path`. A socket file left by a daemon that died is replaced; one that a
// live daemon still answers on is not.
UniqueFd ListenAt(const ServiceDispatchOptions& options, uint32_t& error) {
  const std::string& path = options.controlSocketPath;
  sockaddr_un addr;
  socklen_t len = 0;
  if (!UnixAddressMake(path, addr, len)) {
    error = kErrorInvalidName;
    return {};
  }
  {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (probe && ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      error = kErrorServiceAlreadyRunning;
      return {};
    }
  }
  ::unlink(path.c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0 ||
      ::listen(fd.Get(), 16) != 0) {
    error = SetLastErrorFromErrno(errno, path);
    return {};
  }
  // Without the shared group only root and the daemon's user can reach the socket; that is safe.
  PolicyApplyToPath(path, kSharedFileMode);
  error = kErrorSuccess;
  return fd;
}

// Tells systemd about a state change: a plain datagram to $NOTIFY_SOCKET, no library needed.
bool NotifySystemd(const ServiceStatus& status) {
  const char* socketPath = std::getenv("NOTIFY_SOCKET");
  if (socketPath == nullptr || socketPath[0] == '\0') return true;
  std::string message;
  switch (status.currentState) {
    case kServiceStartPending:
      message = "STATUS=starting";
      break;
    case kServiceRunning:
      message = "READY=1\nSTATUS=running";
      break;
    case kServicePausePending:
      message = "STATUS=pausing";
      break;
    case kServicePaused:
      message = "STATUS=paused";
      break;
    case kServiceContinuePending:
      message = "STATUS=continuing";
      break;
    case kServiceStopPending:
      message = "STOPPING=1\nSTATUS=stopping";
      break;
    default:
      // A service may reach STOPPED without a STOP_PENDING first; systemd hears of the stop anyway.
      message = "STOPPING=1\nSTATUS=stopped";
      break;
  }
  if (status.waitHint > 0 && status.currentState != kServiceRunning) {
    message += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(uint64_t{status.waitHint} * 1000);
  }
  sockaddr_un addr;
  socklen_t len = 0;
  if (!UnixAddressMake(socketPath, addr, len, UnixNameKind::kPathOrAbstract)) {
    SetLastError(kErrorInvalidName);
    return false;
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd || ::sendto(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                      reinterpret_cast<const sockaddr*>(&addr), len) < 0) {
    // A full queue only means systemd has not read the previous report yet; the status is
    // recorded all the same, and a report must never hold the service up.
    if (errno == EAGAIN) return true;
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

}  // namespace

void ServiceBlockSignals() {
  const sigset_t set = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

uint32_t ServiceDispatcherRun(const ServiceDispatchOptions& options, ServiceMainFn serviceMain,
                              int argc, char** argv) {
  {
    std::lock_guard guard(dispatcher.lock);
    dispatcher.name = options.serviceName;
    dispatcher.handler = nullptr;
    dispatcher.context = nullptr;
    dispatcher.status = {kServiceWin32OwnProcess, kServiceStartPending, 0, 0, 0, 0, 0};
  }
  ServiceBlockSignals();
  const sigset_t set = StopSignalSet();
  UniqueFd signals(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!signals) return SetLastErrorFromErrno(errno);
  UniqueFd listener;
  if (!options.controlSocketPath.empty()) {
    uint32_t error = 0;
    listener = ListenAt(options, error);
    if (!listener) return error;
  }
  UniqueFd mainDone(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!mainDone) return SetLastErrorFromErrno(errno);

  std::thread mainThread([&] {
    serviceMain(argc, argv);
    const uint64_t one = 1;
    if (::write(mainDone.Get(), &one, sizeof one) != sizeof one) {
      // The eventfd cannot be full; nothing to do.
    }
  });

  // A stop signal that comes before the service registered its handler is kept until it does.
  bool stopPending = false;
  std::vector<ControlClient> clients;
  std::vector<pollfd> fds;
  for (;;) {
    // Without a control socket its slot holds -1, which poll(2) passes over.
    fds.assign(
        {{mainDone.Get(), POLLIN, 0}, {signals.Get(), POLLIN, 0}, {listener.Get(), POLLIN, 0}});
    PollClock::time_point wake = PollClock::time_point::max();
    if (stopPending) wake = PollClock::now() + std::chrono::milliseconds(50);
    for (const ControlClient& client : clients) {
      fds.push_back({client.fd.Get(), POLLIN, 0});
      wake = std::min(wake, client.deadline);
    }
    const int n = wake == PollClock::time_point::max() ? PollForever(fds.data(), fds.size())
                                                       : PollUntil(fds.data(), fds.size(), wake);
    if (n < 0) break;
    if (fds[0].revents & POLLIN) break;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(signals.Get(), &info, sizeof info) == sizeof info) stopPending = true;
    }
    if (stopPending && Deliver(kServiceControlStop) == kErrorSuccess) stopPending = false;
    // Connections that were waiting are served (or given up) before new ones are taken.
    std::erase_if(clients, [](ControlClient& client) { return ControlClientAdvance(client); });
    if (listener && (fds[2].revents & POLLIN)) ControlClientsAccept(listener.Get(), clients);
  }
  clients.clear();
  mainThread.join();
  if (listener) ::unlink(options.controlSocketPath.c_str());
  std::lock_guard guard(dispatcher.lock);
  dispatcher.handler = nullptr;
  return kErrorSuccess;
}

uintptr_t RegisterServiceCtrlHandlerEx(const std::string& serviceName, ServiceHandlerFn handler,
                                       void* context) {
  std::lock_guard guard(dispatcher.lock);
  if (serviceName != dispatcher.name || handler == nullptr) {
    SetLastError(kErrorServiceDoesNotExist);
    return 0;
  }
  dispatcher.handler = handler;
  dispatcher.context = context;
  return kHandle;
}

bool SetServiceStatus(uintptr_t handle, const ServiceStatus& status) {
  if (handle != kHandle) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard guard(dispatcher.lock);
    dispatcher.status = status;
  }
  if (!NotifySystemd(status)) return false;
  SetLastError(kErrorSuccess);
  return true;
}

uint32_t ServiceControlSend(const std::string& controlSocketPath, uint32_t control,
                            ServiceStatus* status) {
  sockaddr_un addr;
  socklen_t len = 0;
  if (!UnixAddressMake(controlSocketPath, addr, len)) {
    SetLastError(kErrorInvalidName);
    return kErrorInvalidName;
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return SetLastErrorFromErrno(errno);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    const int err = errno;
    SetLastError(
        err == ECONNREFUSED ? kErrorServiceNotActive : WinErrorFromErrno(err, controlSocketPath),
        err);
    return GetLastError();
  }
  if (!SendAll(fd.Get(), &control, sizeof control)) {
    // The daemon closes the connection of a peer it refuses, possibly before the code is sent.
    if (errno == EPIPE || errno == ECONNRESET) {
      SetLastError(kErrorAccessDenied);
      return kErrorAccessDenied;
    }
    return SetLastErrorFromErrno(errno);
  }
  unsigned char reply[4 + sizeof(ServiceStatus)];
  switch (ReadUntil(fd.Get(), reply, sizeof reply, PollClock::now() + std::chrono::seconds(30))) {
    case ReadResult::kDone:
      break;
    case ReadResult::kClosed:  // the daemon refused this peer
      SetLastError(kErrorAccessDenied);
      return kErrorAccessDenied;
    case ReadResult::kTimedOut:
      SetLastError(kErrorServiceRequestTimeout);
      return kErrorServiceRequestTimeout;
  }
  uint32_t result = 0;
  std::memcpy(&result, reply, 4);
  if (status != nullptr) std::memcpy(status, reply + 4, sizeof(ServiceStatus));
  SetLastError(result);
  return result;
}

}  // namespace kestrin::platform
