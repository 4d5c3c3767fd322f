// The dispatcher in a child process: signals and control-socket commands reach the handler with
// their Windows codes, status reports come back on the socket and go to $NOTIFY_SOCKET.

#include "platform/service.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/creation_policy.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin::platform {
namespace {

constexpr char kName[] = "Test-Service";
std::atomic<bool> stopRequested{false};
std::atomic<uint32_t> state{kServiceStartPending};
uintptr_t handle = 0;
int logFd = -1;  // each handled control is written here as one byte

ServiceStatus StatusOf(uint32_t s) { return {kServiceWin32OwnProcess, s, 0x87, 0, 0, 0, 0}; }

uint32_t Handler(uint32_t control, uint32_t, void*, void*) {
  const char byte = static_cast<char>(control);
  if (::write(logFd, &byte, 1) != 1) ::_exit(3);
  if (control == kServiceControlPause) state = kServicePaused;
  if (control == kServiceControlContinue) state = kServiceRunning;
  if (control == kServiceControlStop) {
    state = kServiceStopPending;
    stopRequested = true;
  }
  SetServiceStatus(handle, StatusOf(state));
  return 0;
}

void TestMain(int, char**) {
  handle = RegisterServiceCtrlHandlerEx(kName, &Handler, nullptr);
  if (handle == 0) return;
  state = kServiceRunning;
  SetServiceStatus(handle, StatusOf(kServiceRunning));
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  SetServiceStatus(handle, StatusOf(kServiceStopped));
}

class ServiceTest : public ::testing::Test {
 protected:
  // Starts the dispatcher in a child; its handler writes every control code to `log`.
  void StartChild(const std::string& notifySocket = {},
                  std::optional<gid_t> sharedGroup = std::nullopt) {
    ASSERT_EQ(::pipe(log), 0);
    child = ::fork();
    if (child == 0) {
      ::close(log[0]);
      logFd = log[1];
      if (!notifySocket.empty()) ::setenv("NOTIFY_SOCKET", notifySocket.c_str(), 1);
      SetSharedGroupForTest(sharedGroup);
      ServiceDispatchOptions options{kName, dir.File("svc.ctl")};
      ::_exit(static_cast<int>(ServiceDispatcherRun(options, &TestMain, 0, nullptr)));
    }
    ::close(log[1]);
    // Wait until the service reports itself running.
    for (int i = 0; i < 500; ++i) {
      ServiceStatus status{};
      if (ServiceControlSend(dir.File("svc.ctl"), kServiceControlInterrogate, &status) == 0 &&
          status.currentState == kServiceRunning) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the service did not start";
  }

  std::string HandledControls() {
    std::string codes;
    char byte;
    while (::read(log[0], &byte, 1) == 1) codes += static_cast<char>('0' + byte);
    ::close(log[0]);
    return codes;
  }

  int WaitChild() {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing::TempDir dir;
  int log[2] = {-1, -1};
  pid_t child = -1;
};

TEST_F(ServiceTest, ControlCodesReachTheHandlerAndTheStatusComesBack) {
  StartChild();
  const std::string socket = dir.File("svc.ctl");
  ServiceStatus status{};
  EXPECT_EQ(ServiceControlSend(socket, kServiceControlPause, &status), 0u);
  EXPECT_EQ(status.currentState, kServicePaused);
  EXPECT_EQ(status.controlsAccepted, 0x87u);
  EXPECT_EQ(ServiceControlSend(socket, kServiceControlContinue, &status), 0u);
  EXPECT_EQ(status.currentState, kServiceRunning);
  EXPECT_EQ(ServiceControlSend(socket, 153, &status), 0u);
  EXPECT_EQ(ServiceControlSend(socket, kServiceControlStop, &status), 0u);
  EXPECT_EQ(status.currentState, kServiceStopPending);
  EXPECT_EQ(WaitChild(), 0);
  // Four interrogations at least (one per start poll), then the four commands in order.
  const std::string codes = HandledControls();
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes.substr(codes.size() - 4), std::string("23") + static_cast<char>('0' + 153) + "1");
  // The daemon removed its socket on the way out.
  EXPECT_FALSE(testing::FileExists(socket));
  EXPECT_EQ(ServiceControlSend(socket, kServiceControlInterrogate, &status), kErrorFileNotFound);
}

TEST_F(ServiceTest, SigtermAndSigintAreStop) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    StartChild();
    ASSERT_EQ(::kill(child, signal), 0);
    EXPECT_EQ(WaitChild(), 0);
    const std::string codes = HandledControls();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), '1');
  }
}

TEST_F(ServiceTest, StatusReportsReachSystemd) {
  const std::string notifyPath = dir.File("notify");
  UniqueFd notify(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, notifyPath.c_str());
  ASSERT_EQ(::bind(notify.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  StartChild(notifyPath);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitChild(), 0);
  std::string all;
  char buffer[512];
  ssize_t n;
  while ((n = ::recv(notify.Get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
    all.append(buffer, static_cast<size_t>(n));
    all += '|';
  }
  EXPECT_NE(all.find("READY=1"), std::string::npos) << all;
  EXPECT_NE(all.find("STOPPING=1"), std::string::npos) << all;
}

TEST_F(ServiceTest, ASecondDaemonOnALiveSocketDoesNotStart) {
  StartChild();
  ServiceDispatchOptions options{kName, dir.File("svc.ctl")};
  const pid_t second = ::fork();
  if (second == 0) {
    ::_exit(ServiceDispatcherRun(options, &TestMain, 0, nullptr) == kErrorServiceAlreadyRunning
                ? 0
                : 1);
  }
  int status = 0;
  ::waitpid(second, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitChild(), 0);
}

// A plain connection to the control socket.
UniqueFd ControlConnect(const std::string& socket) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket.c_str());
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fd.Reset();
  return fd;
}

// True while the daemon keeps the connection open (no end of file, no answer yet).
bool StillOpen(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

TEST_F(ServiceTest, PeersThatSendNothingDoNotHoldUpTheOthers) {
  StartChild();
  const std::string socket = dir.File("svc.ctl");
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 5; ++i) {
    idle.push_back(ControlConnect(socket));
    ASSERT_TRUE(idle.back().Valid());
  }
  // One peer sends half its code now and the rest later.
  UniqueFd slow = ControlConnect(socket);
  const uint32_t pause = kServiceControlPause;
  ASSERT_EQ(::send(slow.Get(), &pause, 2, 0), 2);

  // Answered while the idle peers are still connected: nobody waited for them to give up.
  ServiceStatus status{};
  EXPECT_EQ(ServiceControlSend(socket, kServiceControlInterrogate, &status), 0u);
  EXPECT_EQ(status.currentState, kServiceRunning);
  EXPECT_TRUE(StillOpen(idle.back().Get()));

  ASSERT_EQ(::send(slow.Get(), reinterpret_cast<const char*>(&pause) + 2, 2, 0), 2);
  unsigned char reply[4 + sizeof(ServiceStatus)];
  pollfd readable{slow.Get(), POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 20000), 1);
  ASSERT_EQ(::recv(slow.Get(), reply, sizeof reply, MSG_WAITALL), ssize_t(sizeof reply));
  ServiceStatus paused{};
  std::memcpy(&paused, reply + 4, sizeof paused);
  EXPECT_EQ(paused.currentState, kServicePaused);

  // An idle peer is given up in the end.
  pollfd closed{idle.front().Get(), POLLIN, 0};
  ASSERT_EQ(::poll(&closed, 1, 20000), 1);
  char byte;
  EXPECT_EQ(::recv(idle.front().Get(), &byte, 1, 0), 0);

  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitChild(), 0);
}

// Runs ServiceControlSend as user and group 65534 and returns its result (or 1000 + a failure).
uint32_t ControlAsNobody(const std::string& socket, uint32_t control) {
  int result[2];
  if (::pipe(result) != 0) return 1000;
  const pid_t other = ::fork();
  if (other == 0) {
    uint32_t rc = 1001;
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
      ServiceStatus status{};
      rc = ServiceControlSend(socket, control, &status);
    }
    if (::write(result[1], &rc, sizeof rc) != sizeof rc) ::_exit(2);
    ::_exit(0);
  }
  ::close(result[1]);
  uint32_t rc = 1002;
  if (::read(result[0], &rc, sizeof rc) != sizeof rc) rc = 1003;
  ::close(result[0]);
  ::waitpid(other, nullptr, 0);
  return rc;
}

TEST_F(ServiceTest, PeersAreCheckedByTheirCredentials) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ::chmod(dir.Path().c_str(), 0755);
  const std::string socket = dir.File("svc.ctl");
  for (const bool inGroup : {false, true}) {
    SCOPED_TRACE(inGroup ? "member of the shared group" : "outside the shared group");
    StartChild({}, inGroup ? std::optional<gid_t>(65534) : std::nullopt);
    ::chmod(socket.c_str(), 0666);  // let the socket's mode pass so the credential check shows
    EXPECT_EQ(ControlAsNobody(socket, kServiceControlPause), inGroup ? 0u : kErrorAccessDenied);
    ServiceStatus st{};
    EXPECT_EQ(ServiceControlSend(socket, kServiceControlInterrogate, &st), 0u);
    EXPECT_EQ(st.currentState, inGroup ? kServicePaused : kServiceRunning);
    ::kill(child, SIGTERM);
    EXPECT_EQ(WaitChild(), 0);
    HandledControls();
  }
}

}  // namespace
}  // namespace kestrin::platform
