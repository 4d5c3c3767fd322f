// The two lists a search writes at its end, at a full device table of 4,000 devices, by the real
// writers: DeviceListWrite (device_list.all and every device's ".name.dev") and AlertListBuild
// (the counts, the white list and alert_dev.List). Each is measured twice: the first search of a
// site, where neither list nor any ".name.dev" exists yet, and a later search, where all of them
// hold the 4,000 devices already. The devices are those of the whole-search benchmark: 250 with an
// address, the rest known only by their MAC, every one an alert device (no white list).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/store_folders.h"
#include "common/device_list_record.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/search_counters.h"
#include "engine/core/switch_table.h"
#include "engine/host/local_network.h"
#include "engine/store/alert_list_build.h"
#include "engine/store/device_list_write.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr int kDevices = 4000;
constexpr int kAddressed = 250;
constexpr uint32_t kSearchTime = 800784550;  // 2025/05/17 08:09:10


// The table as the search leaves it before its files: two hubs' stations, all alert devices.
void TableFill(bool stored) {
  DeviceCount = 0;
  SwitchTable = {};
  SwitchCount = 0;
  SearchCountersReset();
  LocalNetwork = LocalNetworkValues{};
  for (int i = 0; i < kDevices; ++i) {
    DeviceEntry& d = DeviceEntryCreate(i, kSearchTime);
    const uint8_t mac[8] = {0x02,
                            0x4b,
                            static_cast<uint8_t>(i % 2),
                            0x5a,
                            static_cast<uint8_t>(i >> 8),
                            static_cast<uint8_t>(i),
                            0,
                            0};
    std::memcpy(d.mac, mac, sizeof d.mac);
    if (i < kAddressed) {
      d.addressHost = (198u << 24) | (18u << 16) | static_cast<uint32_t>(4 + i);
      d.addressNet = __builtin_bswap32(d.addressHost);
      d.addressHostCopy = d.addressHost;
      std::snprintf(d.addressText, sizeof d.addressText, "198.18.0.%d", 4 + i);
      d.alive = 1;
      d.probeResults[kProbeIcmp] = kProbeAnswered;
    }
    d.foundBy = kFoundByHub;
    d.storedState = stored ? kStoredSeen : kStoredNew;
    d.seenCount = 1;
    d.statusCopies[0] = 1;
    d.firstSeen = d.lastSeen = kSearchTime;
    d.groupId = 1;
    d.switchNumber = static_cast<uint16_t>(1 + i % 2);
    d.switchKey = 0xC6120002u + static_cast<uint32_t>(i % 2);
    d.hubCount = 2;
    d.switchNumbers[0] = 1;
    d.switchNumbers[1] = 2;
    d.portCount = 1;
    d.portList[0] = static_cast<uint16_t>(1 + i % 47);
    for (int p = 1; p < 5; ++p) d.portList[p] = kNoPort;
    ++DeviceCount;
  }
}

template <typename Write>
void Measure(benchmark::State& state, bool stored, Write write) {
  DeviceTableAllocate();
  StoreFoldersFresh();
  if (stored) {
    TableFill(false);
    write();  // the first search's lists and files
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (!stored) StoreFoldersFresh();
    TableFill(stored);
    state.ResumeTiming();
    write();
  }
  state.counters["devices"] = kDevices;
}

void BM_DeviceListWrite_First(benchmark::State& state) { Measure(state, false, DeviceListWrite); }
void BM_DeviceListWrite_Stored(benchmark::State& state) { Measure(state, true, DeviceListWrite); }
void BM_AlertListBuild_First(benchmark::State& state) { Measure(state, false, AlertListBuild); }
void BM_AlertListBuild_Stored(benchmark::State& state) { Measure(state, true, AlertListBuild); }

BENCHMARK(BM_DeviceListWrite_First)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DeviceListWrite_Stored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AlertListBuild_First)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AlertListBuild_Stored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
