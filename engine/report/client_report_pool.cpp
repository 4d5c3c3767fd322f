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

size_t ClientReportPool::Share(ClientTrust trust) const {
  return capacity_ * kClientReportShareEighths[static_cast<size_t>(trust)] / 8;
}

size_t ClientReportPool::HeldLocked(ClientTrust trust) const {
  return static_cast<size_t>(std::count_if(
      waiting_.begin(), waiting_.end(), [&](const Job& job) { return job.origin.trust == trust; }));
}

bool ClientReportPool::Submit(std::vector<uint8_t> datagram, const StampRecordA& receivedAt,
                              const ClientOrigin& origin) {
  if (workers_.empty() || datagram.size() < kClientReportMacChars) return false;
  std::string hostKey(reinterpret_cast<const char*>(datagram.data()), kClientReportMacChars);
  // A report whose MAC text names no host would end unstored; checked here, it takes no place.
  if (!ClientMacTextValid(hostKey)) return false;
  const bool home = origin.trust == ClientTrust::kHome;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (home) {
      // The client's own reports go before the ones that others sent in its name.
      std::erase_if(waiting_, [&](const Job& job) {
        return job.hostKey == hostKey && job.origin.trust == ClientTrust::kClaimed;
      });
    }
    const auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) {
      if (job.hostKey != hostKey || job.origin.trust != origin.trust) return false;
      return home || job.origin.address == origin.address;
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
      // A kind below its share takes the place of the newest reports of a kind above its own,
      // strangers' first, then those from elsewhere.
      if (HeldLocked(origin.trust) >= Share(origin.trust)) return false;
      auto victim = waiting_.rend();
      for (ClientTrust over : {ClientTrust::kStranger, ClientTrust::kClaimed, ClientTrust::kHome}) {
        if (HeldLocked(over) <= Share(over)) continue;
        victim = std::find_if(waiting_.rbegin(), waiting_.rend(),
                              [&](const Job& job) { return job.origin.trust == over; });
        break;
      }
      if (victim == waiting_.rend()) return false;
      waiting_.erase(std::next(victim).base());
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
    // The oldest place of the kind whose turn it is, among the hosts that no other worker is
    // storing now; else of the next kind that has one.
    auto next = waiting_.end();
    wake_.wait(lock, [&] {
      if (stopping_) return true;
      for (size_t turn = 0; turn < kClientTrustKinds; ++turn) {
        const auto trust = static_cast<ClientTrust>((nextTrust_ + turn) % kClientTrustKinds);
        next = std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) {
          return job.origin.trust == trust && !busyHosts_.contains(job.hostKey);
        });
        if (next != waiting_.end()) {
          nextTrust_ = (static_cast<size_t>(trust) + 1) % kClientTrustKinds;
          return true;
        }
      }
      return false;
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
