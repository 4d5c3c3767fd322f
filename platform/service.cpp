#include "platform/service.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/creation_policy.h"
#include "platform/unique_fd.h"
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

ReadResult ReadWithin(int fd, void* data, size_t size, int timeoutMs) {
  auto* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ReadResult::kTimedOut;
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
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

void ServeControlClient(int listenFd) {
  UniqueFd client(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
  if (!client) return;
  if (!PeerAllowed(client.Get())) return;  // closed without an answer
  uint32_t control = 0;
  if (ReadWithin(client.Get(), &control, sizeof control, 1000) != ReadResult::kDone) return;
  const uint32_t result = Deliver(control);
  unsigned char reply[4 + sizeof(ServiceStatus)];
  std::memcpy(reply, &result, 4);
  {
    std::lock_guard guard(dispatcher.lock);
    std::memcpy(reply + 4, &dispatcher.status, sizeof(ServiceStatus));
  }
  SendAll(client.Get(), reply, sizeof reply);
}

sockaddr_un UnixAddress(const std::string& path, socklen_t& len) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  if (!path.empty() && path[0] == '@') {  // abstract name, as systemd may give it
    addr.sun_path[0] = '\0';
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  return addr;
}

// A listening socket at `path`. A socket file left by a daemon that died is replaced; one that a
// live daemon still answers on is not.
UniqueFd ListenAt(const ServiceDispatchOptions& options, uint32_t& error) {
  const std::string& path = options.controlSocketPath;
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    error = kErrorInvalidName;
    return {};
  }
  socklen_t len = 0;
  const sockaddr_un addr = UnixAddress(path, len);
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
  socklen_t len = 0;
  const sockaddr_un addr = UnixAddress(socketPath, len);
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
  for (;;) {
    pollfd fds[3] = {
        {mainDone.Get(), POLLIN, 0}, {signals.Get(), POLLIN, 0}, {listener.Get(), POLLIN, 0}};
    const int n = ::poll(fds, listener ? 3 : 2, stopPending ? 50 : -1);
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) break;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(signals.Get(), &info, sizeof info) == sizeof info) stopPending = true;
    }
    if (stopPending && Deliver(kServiceControlStop) == kErrorSuccess) stopPending = false;
    if (listener && (fds[2].revents & POLLIN)) ServeControlClient(listener.Get());
  }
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
  socklen_t len = 0;
  if (controlSocketPath.size() >= sizeof(sockaddr_un::sun_path)) return kErrorInvalidName;
  const sockaddr_un addr = UnixAddress(controlSocketPath, len);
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
  switch (ReadWithin(fd.Get(), reply, sizeof reply, 30000)) {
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
