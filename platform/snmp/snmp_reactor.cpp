#include "platform/snmp/snmp_reactor.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/snmp/snmp_session_core.h"
#include "platform/win_error.h"

namespace kestrin::platform::detail {
namespace {

constexpr size_t kReceiveBufferSize = 65536;

bool LaterDeadline(const SnmpTimer& a, const SnmpTimer& b) { return a.deadline > b.deadline; }

void Wake(const SnmpReactorState& state) {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(state.wake.Get(), &one, sizeof one);
}

// Milliseconds until the earliest deadline, rounded up; -1 when there is none.
int NextWaitMs(SnmpReactorState& state) {
  std::lock_guard lock(state.mutex);
  if (state.timers.empty()) return -1;
  const auto left = state.timers.front().deadline - SnmpClock::now();
  if (left <= SnmpClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<int64_t>(ms, 60'000));
}

std::shared_ptr<SnmpSessionCore> Lookup(SnmpReactorState& state, uint64_t key) {
  std::lock_guard lock(state.mutex);
  const auto it = state.sessions.find(key);
  return it == state.sessions.end() ? nullptr : it->second.lock();
}

void RunDueTimers(SnmpReactorState& state) {
  const auto now = SnmpClock::now();
  for (;;) {
    SnmpTimer due;
    {
      std::lock_guard lock(state.mutex);
      if (state.timers.empty() || state.timers.front().deadline > now) return;
      std::pop_heap(state.timers.begin(), state.timers.end(), LaterDeadline);
      due = state.timers.back();
      state.timers.pop_back();
    }
    if (auto core = Lookup(state, due.sessionKey)) core->OnTimer(due.requestId, due.sequence);
  }
}

// The reactor thread. It holds its own reference to the state, so that releasing the last
// SnmpReactor from inside a callback leaves the loop something to finish on.
void ReactorLoop(std::shared_ptr<SnmpReactorState> state) {
  state->threadId = std::this_thread::get_id();
  std::vector<uint8_t> buffer(kReceiveBufferSize);
  SnmpMessage scratch;
  epoll_event events[64];
  while (!state->stopping) {
    const int n = ::epoll_wait(state->epoll.Get(), events, 64, NextWaitMs(*state));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n && !state->stopping; ++i) {
      const uint64_t key = events[i].data.u64;
      if (key == 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t r = ::read(state->wake.Get(), &count, sizeof count);
        continue;
      }
      if (auto core = Lookup(*state, key)) core->OnReadable(buffer, scratch);
    }
    if (!state->stopping) RunDueTimers(*state);
  }
}

}  // namespace

std::shared_ptr<SnmpReactor> SnmpReactor::Shared() {
  static std::mutex mutex;
  static std::weak_ptr<SnmpReactor> current;
  std::lock_guard lock(mutex);
  if (auto reactor = current.lock()) return reactor;

  auto state = std::make_shared<SnmpReactorState>();
  state->epoll.Reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!state->epoll) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  state->wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;
  if (::epoll_ctl(state->epoll.Get(), EPOLL_CTL_ADD, state->wake.Get(), &ev) != 0) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  std::thread thread;
  try {
    thread = std::thread(ReactorLoop, state);
  } catch (const std::system_error& e) {
    SetLastErrorFromErrno(e.code().value());
    return nullptr;
  }
  auto reactor = std::make_shared<SnmpReactor>(std::move(state), std::move(thread));
  current = reactor;
  return reactor;
}

SnmpReactor::SnmpReactor(std::shared_ptr<SnmpReactorState> state, std::thread thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}

SnmpReactor::~SnmpReactor() {
  state_->stopping = true;
  Wake(*state_);
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // released from a callback: the loop ends on its own reference
  } else {
    thread_.join();
  }
}

uint64_t SnmpReactor::Add(const std::shared_ptr<SnmpSessionCore>& core, int fd) {
  std::lock_guard lock(state_->mutex);
  const uint64_t key = state_->nextKey++;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = key;
  if (::epoll_ctl(state_->epoll.Get(), EPOLL_CTL_ADD, fd, &ev) != 0) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  state_->sessions.emplace(key, core);
  return key;
}

void SnmpReactor::Remove(uint64_t key, int fd) {
  std::lock_guard lock(state_->mutex);
  ::epoll_ctl(state_->epoll.Get(), EPOLL_CTL_DEL, fd, nullptr);
  state_->sessions.erase(key);
  // The session's timers stay in the heap and find no session when they fall due.
}

void SnmpReactor::Schedule(const SnmpTimer& timer) {
  bool earliest = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->timers.push_back(timer);
    std::push_heap(state_->timers.begin(), state_->timers.end(), LaterDeadline);
    earliest = state_->timers.front().sequence == timer.sequence &&
               state_->timers.front().sessionKey == timer.sessionKey;
  }
  if (earliest && !OnReactorThread()) Wake(*state_);
}

bool SnmpReactor::OnReactorThread() const {
  return state_->threadId.load() == std::this_thread::get_id();
}

}  // namespace kestrin::platform::detail
