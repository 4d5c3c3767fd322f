// The white list applied on request ("S42") at a site after months of growth, by the real
// WhiteListApply: device_list.all and alert_dev.List hold N alert devices each, and the white list
// names one device in ten by its MAC, with an administrator (whose name file exists), in the
// reverse order of the lists. Every named device leaves the alert list and is marked in the device
// list, and its name file gets the administrator. The whole run holds DataLock: no search or hub
// poll runs meanwhile.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/store_folders.h"
#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "common/white_list_path.h"
#include "engine/core/folders.h"
#include "engine/store/white_list_apply.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr size_t kNamedEvery = 10;


DeviceListRecord Device(size_t i) {
  DeviceListRecord record{};
  const uint8_t mac[8] = {0x02,
                          0x57,
                          0x00,
                          static_cast<uint8_t>(i >> 16),
                          static_cast<uint8_t>(i >> 8),
                          static_cast<uint8_t>(i),
                          0,
                          0};
  std::memcpy(record.mac, mac, sizeof record.mac);
  record.deviceId = 0x40000000u + static_cast<uint32_t>(i);
  record.addressNet = 0;
  std::strcpy(record.addressText, "0.0.0.0");
  return record;
}

std::string MacDigits(const uint8_t* mac) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

// The two lists of N alert devices, the white list and the name files of the devices it names.
void ListsWrite(size_t devices) {
  std::string list;
  std::string alerts;
  std::string white;
  list.reserve(devices * sizeof(DeviceListRecord));
  for (size_t i = 0; i < devices; ++i) {
    const DeviceListRecord record = Device(i);
    list.append(reinterpret_cast<const char*>(&record), sizeof record);
    AlertRecordAppend(record, AlertSlots{}, alerts);
  }
  for (size_t i = devices; i-- > 0;) {
    if (i % kNamedEvery != 0) continue;
    const DeviceListRecord record = Device(i);
    white += "1" + MacDigits(record.mac) + ",3Admin" + std::to_string(i) + "\r\n";
    char name[40];
    std::snprintf(name, sizeof name, "Project/Devs/%02X-%02X-%02X-%02X-%02X-%02X.name.dev",
                  record.mac[0], record.mac[1], record.mac[2], record.mac[3], record.mac[4],
                  record.mac[5]);
    testing::WriteWholeFile(BenchDir().File(name), std::string(600, '\0'));
  }
  testing::WriteWholeFile(BenchDir().File("Install/device_list.all"), list);
  testing::WriteWholeFile(BenchDir().File("Project/alert_dev.List"), alerts);
  testing::WriteWholeFile(BenchDir().File("white.txt"), white);
  WhiteListPathWrite(PathArg(BenchDir().File("Install/white.list")), BenchDir().File("white.txt"), nullptr);
}

void BM_WhiteListApply(benchmark::State& state) {
  const auto devices = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    StoreFoldersFresh();
    ListsWrite(devices);
    state.ResumeTiming();
    WhiteListApply();
  }
  state.counters["devices"] = static_cast<double>(devices);
  state.counters["named"] = static_cast<double>((devices + kNamedEvery - 1) / kNamedEvery);
}

BENCHMARK(BM_WhiteListApply)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
