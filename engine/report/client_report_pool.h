#pragma once
// The workers that store client disk reports. A few threads take the received datagrams from a
// bounded queue, so a flood of reports never starts more threads or holds more memory than that;
// two reports of one host (the same MAC text) are never stored at the same time, and they are
// stored in the order they came, so the files a report replaces always hold the later one.
//
// One client cannot crowd out the others: at most one report of a host waits, and a newer one
// takes its place (it would replace the files of the older one anyway), so however fast one host
// sends, it holds one waiting place and one worker, and the others' reports go on.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/stamp.h"

namespace kestrin {

inline constexpr size_t kClientReportWorkers = 4;
// Reports that may wait for a worker, one per host at most; a report of another host beyond them
// is dropped.
inline constexpr size_t kClientReportQueue = 64;
// The code a report gets when storing it failed for want of memory.
inline constexpr int kClientReportDropped = -1;

class ClientReportPool {
 public:
  // Stores one report and returns its exit code (ClientReport_Thread).
  using Store = std::function<int(std::span<const uint8_t>, const StampRecordA&)>;
  // Told of every stored report with its host key (the first 17 bytes) and exit code.
  using Finished = std::function<void(std::string_view hostKey, int code)>;

  ClientReportPool(size_t workers, size_t capacity, Store store, Finished finished = {});
  // Drops the reports that wait, lets the workers finish the ones they store, and joins them.
  ~ClientReportPool();
  ClientReportPool(const ClientReportPool&) = delete;
  ClientReportPool& operator=(const ClientReportPool&) = delete;

  // The number of workers that started (a thread that cannot be made is left out).
  size_t Workers() const { return workers_.size(); }

  // Queues a report, in the place of the waiting report of the same host when there is one. False
  // when it was dropped: the queue is full or no worker runs.
  bool Submit(std::vector<uint8_t> datagram, const StampRecordA& receivedAt);

 private:
  struct Job {
    std::string hostKey;
    std::vector<uint8_t> datagram;
    StampRecordA receivedAt;
  };

  void WorkerLoop();

  const size_t capacity_;
  const Store store_;
  const Finished finished_;
  std::mutex mutex_;  // guards waiting_, busyHosts_ and stopping_
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  std::set<std::string> busyHosts_;  // hosts whose report a worker stores now
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace kestrin
