#include "tests/engine/service/test_manager.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "common/environment_load.h"
#include "common/instance_mutex.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"

namespace kestrin::testing {

std::string CodeOf(const MailslotMessage& message) {
  std::string code(&message.letter, 6);
  for (char& c : code) {
    if (c == '\0') c = '.';
  }
  return code;
}

MailslotMessage Request(std::string_view code) {
  MailslotMessage request{};
  MailslotCodeSet(request, code.substr(0, 4), code.size() > 4 ? code.substr(4) : "");
  return request;
}

uint32_t SendRawToEngine(const void* data, size_t size) {
  uint32_t error = 0;
  platform::MailslotSend(platform::RunObjectPath(kEngineSlotName), data, size, error);
  return error;
}

void EngineSlotOpenToAll(const std::string& tempFolder) {
  ::chmod(tempFolder.c_str(), 0755);
  ::chmod(platform::RunFolderPath().c_str(), 02775);
  ::chmod(platform::RunObjectPath(kEngineSlotName).c_str(), 0666);
}

namespace {

long long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

long SendFromChild(const std::vector<MailslotMessage>& requests, const ChildSend& how) {
  // Everything is made before the fork; the child only changes its user and sends.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = platform::RunObjectPath(kEngineSlotName);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int counts[2] = {-1, -1};  // the child's count comes back through a pipe
  if (requests.empty() || ::pipe(counts) != 0) return -1;
  const long long end = how.duration.count() > 0 ? NowMs() + how.duration.count() : 0;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(counts[0]);
    long sent = -1;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    if (!how.asNobody ||
        (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      sent = 0;
      for (size_t i = 0;
           (how.count == 0 || size_t(sent) < how.count) && (end == 0 || NowMs() < end);
           i = (i + 1) % requests.size()) {
        if (::sendto(fd, &requests[i], sizeof requests[i], 0,
                     reinterpret_cast<const sockaddr*>(&address),
                     sizeof address) != static_cast<ssize_t>(sizeof requests[i])) {
          sent = -1;
          break;
        }
        ++sent;
      }
    }
    const bool told = ::write(counts[1], &sent, sizeof sent) == static_cast<ssize_t>(sizeof sent);
    ::_exit(told ? 0 : 1);
  }
  ::close(counts[1]);
  long sent = -1;
  if (child < 0 || ::read(counts[0], &sent, sizeof sent) != static_cast<ssize_t>(sizeof sent)) {
    sent = -1;
  }
  ::close(counts[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return sent;
}

bool SendAsNobody(const MailslotMessage& request) {
  return SendFromChild({request}, {.asNobody = true, .count = 1}) == 1;
}

TestManager::TestManager(bool present) {
  uint32_t error = 0;
  EXPECT_EQ(MailslotCreate(MailslotOwner::kManager, slot_, &error), 0) << error;
  EXPECT_EQ(outside_.Create(platform::RunObjectPath(kOutsideSlotName), kMailslotMessageSize), 0u);
  if (present) {
    EXPECT_TRUE(Enter());
  }
}

bool TestManager::Enter() { return InstanceMutexCreate(kManagerMutexName, mutex_) == 0; }

int TestManager::Send(const MailslotMessage& request) {
  uint32_t error = 0;
  return MailslotWrite(request, &error);
}

std::optional<MailslotMessage> TestManager::Next(std::chrono::milliseconds wait) {
  MailslotMessage message;
  if (MailslotRead(slot_, message, static_cast<int>(wait.count()), nullptr, nullptr) != 0) {
    return std::nullopt;
  }
  return message;
}

std::optional<MailslotMessage> TestManager::NextOutside(std::chrono::milliseconds wait) {
  MailslotMessage message;
  if (MailslotRead(outside_, message, static_cast<int>(wait.count()), nullptr, nullptr) != 0) {
    return std::nullopt;
  }
  return message;
}

std::string TestManager::NextCode(std::chrono::milliseconds wait) {
  const auto message = Next(wait);
  return message ? CodeOf(*message) : "none";
}

std::string TestManager::NextOutsideCode(std::chrono::milliseconds wait) {
  const auto message = NextOutside(wait);
  return message ? CodeOf(*message) : "none";
}

void TestManager::Drain() {
  while (Next(std::chrono::milliseconds(0))) {
  }
  while (NextOutside(std::chrono::milliseconds(0))) {
  }
}

std::string TestManager::UntilStateReply() {
  EXPECT_EQ(Send("I1"), 0);
  std::string before;
  for (;;) {
    const auto message = Next();
    if (!message) return before + "(no reply to I1)";
    if (message->letter == 'I' && message->subCode == '1' && message->result[0] != '\0') {
      return before;
    }
    before += CodeOf(*message) + " ";
  }
}

NotifyListener::NotifyListener(const std::string& path) : path_(path) {
  fd_.Reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  wake_.Reset(::eventfd(0, EFD_CLOEXEC));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  reader_ = std::thread([this] { Run(); });
}

NotifyListener::~NotifyListener() {
  const uint64_t one = 1;
  if (::write(wake_.Get(), &one, sizeof one) != sizeof one) {
    // The eventfd cannot be full.
  }
  reader_.join();
  ::unlink(path_.c_str());
}

void NotifyListener::Run() {
  for (;;) {
    pollfd fds[2] = {{fd_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
    char buffer[4096];
    const ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) continue;
    {
      std::lock_guard guard(lock_);
      messages_.emplace_back(buffer, static_cast<size_t>(n));
    }
    arrived_.notify_all();
  }
}

std::vector<std::string> NotifyListener::TakeStates() {
  std::lock_guard guard(lock_);
  std::vector<std::string> states;
  for (const std::string& message : messages_) {
    const size_t at = message.find("STATUS=");
    if (at == std::string::npos) continue;
    const size_t end = message.find('\n', at);
    states.push_back(message.substr(at + 7, end == std::string::npos ? end : end - at - 7));
  }
  messages_.clear();
  return states;
}

bool NotifyListener::Sync() {
  const std::string line = "SYNC=" + std::to_string(++syncs_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (::sendto(fd.Get(), line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address) < 0) {
    return false;
  }
  return WaitFor(line);
}

bool NotifyListener::WaitFor(const std::string& line, std::chrono::milliseconds wait) {
  std::unique_lock guard(lock_);
  return arrived_.wait_for(guard, wait, [&] {
    for (const std::string& message : messages_) {
      if (("\n" + message + "\n").find("\n" + line + "\n") != std::string::npos) return true;
    }
    return false;
  });
}

bool ManagerFirstStart(const std::string& install, const std::string& project,
                       const std::string& log) {
  const SettingsFolders folders{platform::Utf8ToUtf16(install), platform::Utf8ToUtf16(project),
                                platform::Utf8ToUtf16(log)};
  ControlRecord record{};
  WindowLayoutRecord layout{};
  ViewStateBlock view{};
  EnvironmentLoadResult loaded;
  return LoadEnvironment(folders, false, record, layout, view, loaded, nullptr) == 0 &&
         loaded.recordCreated;
}

}  // namespace kestrin::testing
