#pragma once
// The workers that store client disk reports. A few threads take the received datagrams from a
// bounded queue, so a flood of reports never starts more threads or holds more memory than that;
// two reports of one host (the same MAC text) are never stored at the same time, and they are
// stored in the order they came, so the files a report replaces always hold the later one.
//
// One client cannot crowd out the others. A report waits in a place of its sender (the address it
// came from) and host (its MAC text, checked before it is queued): the reports of one sender and
// host share one place, at most kClientReportsPerPlace of them, and one worker stores them one
// after the other, each whole, so that every one of them adds its lines to the host's history
// files. A sender holds at most kClientReportPlacesPerSender places, however many host texts it
// makes up, and the others' reports go on in the rest. A report beyond these limits, or beyond a
// full queue, is dropped.
//
// Addresses and MACs are forged at will, so these limits alone let many made-up senders fill the
// queue. Each kind of sender (engine/report/known_clients.h: strangers, known clients' reports
// from elsewhere, and known clients reporting from home) is therefore sure of its share of the
// places: a full queue gives a report whose kind holds less than its share the place of the
// newest reports of a kind that holds more, which are dropped. The reports of a known client
// from home share one place of its host, and drop the waiting reports of its MAC from elsewhere.
// The workers take the kinds in turn, each kind's oldest place first, so a flood of one kind
// never holds back the others' reports for long.

#include <array>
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
#include "engine/report/known_clients.h"

namespace kestrin {

inline constexpr size_t kClientReportWorkers = 4;
// Places in which reports may wait for a worker.
inline constexpr size_t kClientReportQueue = 64;
// Reports of one sender and host that wait in one place at most.
inline constexpr size_t kClientReportsPerPlace = 4;
// Places that the reports of one sender may hold at once.
inline constexpr size_t kClientReportPlacesPerSender = 8;
// The share of a full queue's places that each kind of sender is sure of, in eighths, indexed by
// ClientTrust: strangers, known clients from elsewhere, known clients from home.
inline constexpr std::array<size_t, kClientTrustKinds> kClientReportShareEighths = {3, 2, 3};
// The code a report gets when storing it failed for want of memory.
inline constexpr int kClientReportDropped = -1;

class ClientReportPool {
 public:
  // Stores one report from `sender` (its IPv4 address, host order) and returns its exit code
  // (ClientReport_Thread).
  using Store =
      std::function<int(std::span<const uint8_t>, const StampRecordA&, const ClientOrigin&)>;
  // Told of every stored report with its host key (the MAC text) and exit code.
  using Finished = std::function<void(std::string_view hostKey, int code)>;

  ClientReportPool(size_t workers, size_t capacity, Store store, Finished finished = {});
  // Drops the reports that wait, lets the workers finish the ones they store, and joins them.
  ~ClientReportPool();
  ClientReportPool(const ClientReportPool&) = delete;
  ClientReportPool& operator=(const ClientReportPool&) = delete;

  // The number of workers that started (a thread that cannot be made is left out).
  size_t Workers() const { return workers_.size(); }

  // Queues a report from `origin`, after the waiting ones of its place when there is one. False
  // when it was dropped: its MAC text is malformed, its place is full, its sender holds all the
  // places it may, the queue is full and no other kind holds more than its share while this kind
  // holds less than its own, or no worker runs.
  bool Submit(std::vector<uint8_t> datagram, const StampRecordA& receivedAt,
              const ClientOrigin& origin);

 private:
  struct Report {
    std::vector<uint8_t> datagram;
    StampRecordA receivedAt;
  };
  // One place: the waiting reports of one sender and host (of one host, from home), oldest first.
  struct Job {
    std::string hostKey;
    ClientOrigin origin;  // of its first report
    std::vector<Report> reports;
  };

  void WorkerLoop();
  // The places this kind may be sure of in a full queue.
  size_t Share(ClientTrust trust) const;
  // How many places of this kind wait; `mutex_` is held.
  size_t HeldLocked(ClientTrust trust) const;

  const size_t capacity_;
  const Store store_;
  const Finished finished_;
  std::mutex mutex_;  // guards waiting_, busyHosts_, nextTrust_ and stopping_
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  std::set<std::string> busyHosts_;  // hosts whose report a worker stores now
  size_t nextTrust_ = 0;             // the kind whose turn it is, as a ClientTrust
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace kestrin
