#pragma once
// The reactor behind every SNMP session of the process: one thread that waits in epoll on the
// sessions' sockets and on a timer heap of request deadlines. Internal to platform/snmp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrin::platform::detail {

class SnmpSessionCore;

using SnmpClock = std::chrono::steady_clock;

struct SnmpTimer {
  SnmpClock::time_point deadline;
  uint64_t sessionKey = 0;
  uint32_t requestId = 0;
  uint64_t sequence = 0;  // tells a request from an older one that had the same id
};

// What the reactor thread works on. The thread holds its own reference, so the state outlives
// the SnmpReactor object when that is released on the reactor thread itself.
struct SnmpReactorState {
  UniqueFd epoll;
  UniqueFd wake;  // eventfd: a new earlier deadline, or stop
  std::atomic<bool> stopping{false};
  std::atomic<std::thread::id> threadId;
  std::mutex mutex;  // guards sessions, timers and nextKey
  std::unordered_map<uint64_t, std::weak_ptr<SnmpSessionCore>> sessions;
  std::vector<SnmpTimer> timers;  // a min-heap on deadline
  uint64_t nextKey = 1;           // 0 stands for the wake descriptor in epoll
};

class SnmpReactor {
 public:
  // The process's reactor, started when there is none. Null with the thread's last error set
  // when it cannot start.
  static std::shared_ptr<SnmpReactor> Shared();

  explicit SnmpReactor(std::shared_ptr<SnmpReactorState> state, std::thread thread);
  ~SnmpReactor();
  SnmpReactor(const SnmpReactor&) = delete;
  SnmpReactor& operator=(const SnmpReactor&) = delete;

  // Watches the session's socket; returns the key the session is known by, or 0 with the
  // thread's last error set.
  uint64_t Add(const std::shared_ptr<SnmpSessionCore>& core, int fd);
  void Remove(uint64_t key, int fd);
  void Schedule(const SnmpTimer& timer);
  bool OnReactorThread() const;

 private:
  std::shared_ptr<SnmpReactorState> state_;
  std::thread thread_;
};

}  // namespace kestrin::platform::detail
