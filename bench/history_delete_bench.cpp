// The device expiry of the history deletion at a site after months of growth, by the real
// HistoryDeleteAt: device_list.all holds 160,000 devices, N of which no search has seen for longer
// than the expiry, and alert_dev.List a record of each of them (as many of the shortest form as its
// 64 MiB hold). Devs holds a name file of every one
// of them, and one device in twenty has its mail settings and a host's snapshot and month's
// history too. Every expired device goes, with its files in Devs, its line in delete_hist.list and
// its alert record. Beside it a port switch asks for DataLock every 20 ms, as its poll does
// (DataLockTake): "lockWaitMaxMs" is the longest it waited. Run it on a loaded machine too (busy
// loops on every core and more): the figure must stay below a second.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/store_folders.h"
#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/store/history_delete.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr uint32_t kNow = 806500800;  // 2025/07/22 12:00:00
constexpr uint32_t kDay = 86400;

void FoldersFresh() {
  StoreFoldersFresh();
  // Years basis in a month that deletes no monthly file; device expiry on, 30 days.
  std::string settings = "200104000000000000001030";
  settings.resize(80, ' ');
  testing::WriteWholeFile(BenchDir().File("Install/hist_dele.ctl"), settings);
}

constexpr size_t kAlertRecords = 160000;

DeviceListRecord Device(uint8_t kind, size_t i) {
  DeviceListRecord record{};
  const uint8_t mac[8] = {0x02,
                          0x4b,
                          kind,
                          static_cast<uint8_t>(i >> 16),
                          static_cast<uint8_t>(i >> 8),
                          static_cast<uint8_t>(i),
                          0,
                          0};
  std::memcpy(record.mac, mac, sizeof record.mac);
  record.deviceId = 0x40000000u + (static_cast<uint32_t>(kind) << 20) + static_cast<uint32_t>(i);
  return record;
}

// The files in Devs of one device: its name file, and for one in twenty its mail settings and a
// host's snapshot and month's history.
void DeviceFilesWrite(const DeviceListRecord& record, size_t i) {
  char base[40];
  const uint8_t* m = record.mac;
  std::snprintf(base, sizeof base, "Project/Devs/%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2],
                m[3], m[4], m[5]);
  testing::WriteWholeFile(BenchDir().File(std::string(base) + ".name.dev"), std::string(600, '\0'));
  if (i % 20 != 0) return;
  for (const char* suffix : {".mail.srv", ".sys.res", ".sys.07.his"}) {
    testing::WriteWholeFile(BenchDir().File(std::string(base) + suffix), std::string(244, '\0'));
  }
}

// device_list.all: N devices last seen 31 days ago, then devices seen yesterday, kAlertRecords in
// all. alert_dev.List: a record of each of them. Devs: the files of each of them.
void ListsWrite(size_t expired) {
  std::string list;
  std::string alerts;
  list.reserve(kAlertRecords * sizeof(DeviceListRecord));
  for (size_t i = 0; i < expired; ++i) {
    DeviceListRecord record = Device(0x01, i);
    record.lastAlive = kNow - 31 * kDay;
    list.append(reinterpret_cast<const char*>(&record), sizeof record);
    AlertRecordAppend(record, AlertSlots{}, alerts);
    DeviceFilesWrite(record, i);
  }
  for (size_t i = expired; i < kAlertRecords; ++i) {
    DeviceListRecord record = Device(0x02, i);
    record.lastAlive = kNow - kDay;
    list.append(reinterpret_cast<const char*>(&record), sizeof record);
    AlertRecordAppend(record, AlertSlots{}, alerts);
    DeviceFilesWrite(record, i);
  }
  testing::WriteWholeFile(BenchDir().File("Install/device_list.all"), list);
  testing::WriteWholeFile(BenchDir().File("Project/alert_dev.List"), alerts);
}

// A port switch's poll, every 20 ms while the deletion runs: the longest it waited for DataLock.
class LockAsker {
 public:
  LockAsker()
      : thread_([this] {
          while (!done_.load()) {
            const auto asked = std::chrono::steady_clock::now();
            { const std::unique_lock guard = DataLockTake(); }
            const auto waited = std::chrono::steady_clock::now() - asked;
            longest_ = std::max(longest_, waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  double LongestMs() {
    done_ = true;
    thread_.join();
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

 private:
  std::atomic<bool> done_{false};
  std::chrono::steady_clock::duration longest_{};
  std::thread thread_;
};

void BM_HistoryDelete_DeviceExpiry(benchmark::State& state) {
  const auto expired = static_cast<size_t>(state.range(0));
  double lockWait = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FoldersFresh();
    ListsWrite(expired);
    state.ResumeTiming();
    LockAsker asker;
    HistoryDeleteAt(kNow);
    lockWait = std::max(lockWait, asker.LongestMs());
  }
  state.counters["expired"] = static_cast<double>(expired);
  state.counters["lockWaitMaxMs"] = lockWait;
}

BENCHMARK(BM_HistoryDelete_DeviceExpiry)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
