#include "engine/report/client_report_pool.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>

#include "engine/report/client_report_datagram.h"

namespace kestrin {

ClientReportPool::ClientReportPool(size_t workers, size_t capacity, Store store, Finished finished)
    : capacity_(capacity), store_(std::move(store)), finished_(std::move(finished)) {
  for (size_t i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ClientReportPool::~ClientReportPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  workers_.clear();
}

bool ClientReportPool::Submit(std::vector<uint8_t> datagram, const StampRecordA& receivedAt,
                              const ClientOrigin& origin) {
  if (workers_.empty() || datagram.size() < kClientReportMacChars) return false;
  std::string hostKey(reinterpret_cast<const char*>(datagram.data()), kClientReportMacChars);
  // A report whose MAC text names no host would end unstored; checked here, it takes no place.
  if (!ClientMacTextValid(hostKey)) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    const auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) {
      if (job.hostKey != hostKey || job.origin.known != origin.known) return false;
      return origin.known || job.origin.address == origin.address;
    });
    if (waiting != waiting_.end()) {
      // The place keeps the host's order and share; each of its reports is stored in turn.
      if (waiting->reports.size() >= kClientReportsPerPlace) return false;
      waiting->reports.push_back({std::move(datagram), receivedAt});
      return true;
    }
    const auto held = std::count_if(waiting_.begin(), waiting_.end(), [&](const Job& job) {
      return job.origin.address == origin.address;
    });
    if (static_cast<size_t>(held) >= kClientReportPlacesPerSender) return false;
    if (waiting_.size() >= capacity_) {
      // A known client takes the place of the newest stranger's reports.
      const auto stranger = std::find_if(waiting_.rbegin(), waiting_.rend(),
                                         [](const Job& job) { return !job.origin.known; });
      if (!origin.known || stranger == waiting_.rend()) return false;
      waiting_.erase(std::next(stranger).base());
    }
    Job job{std::move(hostKey), origin, {}};
    job.reports.push_back({std::move(datagram), receivedAt});
    waiting_.push_back(std::move(job));
  }
  wake_.notify_all();
  return true;
}

void ClientReportPool::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The oldest report of a known client whose host no other worker is storing now, else the
    // oldest stranger's.
    auto next = waiting_.end();
    wake_.wait(lock, [&] {
      if (stopping_) return true;
      const auto free = [&](const Job& job) { return !busyHosts_.contains(job.hostKey); };
      next = std::find_if(waiting_.begin(), waiting_.end(),
                          [&](const Job& job) { return job.origin.known && free(job); });
      if (next == waiting_.end()) next = std::find_if(waiting_.begin(), waiting_.end(), free);
      return next != waiting_.end();
    });
    if (stopping_) return;
    Job job = std::move(*next);
    waiting_.erase(next);
    busyHosts_.insert(job.hostKey);
    lock.unlock();

    // A report that cannot be stored (no memory) is dropped; the worker goes on.
    for (const Report& report : job.reports) {
      int code = kClientReportDropped;
      try {
        code = store_(report.datagram, report.receivedAt, job.origin);
      } catch (const std::exception&) {
      }
      if (finished_) finished_(job.hostKey, code);
    }

    lock.lock();
    busyHosts_.erase(job.hostKey);
    // Another worker may wait for this host's next report.
    wake_.notify_all();
  }
}

}  // namespace kestrin
