// The device expiry of the history deletion at a site after months of growth, by the real
// HistoryDeleteAt: device_list.all holds N devices that no search has seen for longer than the
// expiry, and alert_dev.List 160,000 records (as many of the shortest form as its 64 MiB hold): one
// of each expired device and the others of devices that stay. Every expired device goes, with its
// files in Devs (none exist, so each deletion is a lookup that finds nothing), its line in
// delete_hist.list and its alert record. The whole run holds DataLock: no search, white-list
// application or hub change runs meanwhile.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "engine/core/folders.h"
#include "engine/store/history_delete.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr uint32_t kNow = 806500800;  // 2025/07/22 12:00:00
constexpr uint32_t kDay = 86400;

testing::TempDir& Dir() {
  static testing::TempDir dir;
  return dir;
}

void FoldersFresh() {
  std::filesystem::remove_all(Dir().File("Install"));
  std::filesystem::remove_all(Dir().File("Project"));
  for (const char* folder : {"Install", "Project", "Project/Devs"}) {
    ::mkdir(Dir().File(folder).c_str(), 0770);
  }
  Folders = EngineFolders{};
  Folders.install = platform::Utf8ToUtf16(Dir().File("Install"));
  Folders.project = platform::Utf8ToUtf16(Dir().File("Project"));
  Folders.devs = platform::Utf8ToUtf16(Dir().File("Project/Devs"));
  // Years basis in a month that deletes no monthly file; device expiry on, 30 days.
  std::string settings = "200104000000000000001030";
  settings.resize(80, ' ');
  testing::WriteWholeFile(Dir().File("Install/hist_dele.ctl"), settings);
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

// device_list.all: N devices last seen 31 days ago. alert_dev.List: a record of each of them, then
// records of devices that stay, kAlertRecords in all.
void ListsWrite(size_t expired) {
  std::string list;
  std::string alerts;
  list.reserve(expired * sizeof(DeviceListRecord));
  for (size_t i = 0; i < expired; ++i) {
    DeviceListRecord record = Device(0x01, i);
    record.lastAlive = kNow - 31 * kDay;
    list.append(reinterpret_cast<const char*>(&record), sizeof record);
    AlertRecordAppend(record, AlertSlots{}, alerts);
  }
  for (size_t i = expired; i < kAlertRecords; ++i) {
    AlertRecordAppend(Device(0x02, i), AlertSlots{}, alerts);
  }
  testing::WriteWholeFile(Dir().File("Install/device_list.all"), list);
  testing::WriteWholeFile(Dir().File("Project/alert_dev.List"), alerts);
}

void BM_HistoryDelete_DeviceExpiry(benchmark::State& state) {
  const auto expired = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FoldersFresh();
    ListsWrite(expired);
    state.ResumeTiming();
    HistoryDeleteAt(kNow);
  }
  state.counters["expired"] = static_cast<double>(expired);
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
