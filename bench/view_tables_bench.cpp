// The manager's view tables at two sizes of site. The hub site: 100 registered hubs with their
// state files, 24,000 stored devices with their name files, 20,000 of them on one hub (a core
// switch), 4,000 alert devices; a refresh after a search there (the switch and alert tables, the
// selected hub's devices and the rows the lists show) should take under 100 ms. The list site:
// the engine's device list at its bound, 200,000 devices, 100,000 of them on one hub; there no
// step the window waits for may take more than a second. Also the alert table sorted by the
// exchange sort the tables were first specified with, beside the stable sort it uses.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>

#include "common/record_file.h"
#include "manager/panes/devices_csv.h"
#include "manager/views/alert_list.h"
#include "manager/views/alert_table.h"
#include "manager/views/linked_device_list.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/switch_status_table.h"
#include "manager/views/view_sorts.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace testing;

constexpr int kHubs = 100;
constexpr int kAlertDevices = 4000;
// The hub that carries the big share of each site's devices.
constexpr int kBigHub = 1;

std::u16string Utf16(const std::string& path) { return {path.begin(), path.end()}; }

// The files of a site, made once: `devices` stored devices, the first `bigHubDevices` of them on
// hub kBigHub and the rest spread over the other hubs, each with its name file.
struct Site {
  TempDir dir;
  ControlRecord record{};
  std::u16string install, project, devs;

  Site(int devices, int bigHubDevices) {
    for (const char* folder : {"install", "project", "project/ABCD", "project/Devs"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    install = Utf16(dir.File("install"));
    project = Utf16(dir.File("project"));
    devs = Utf16(dir.File("project/Devs"));
    record.nameCompare = '1';
    record.listDate = '0';
    record.showLostDevices = kOptionOn;

    for (int g = 0; g < 10; ++g) {
      GroupRecord& group = record.groups[record.groupCount++];
      group.groupId = static_cast<uint16_t>(g + 1);
      std::snprintf(group.name, sizeof group.name, "Group%d", g + 1);
      for (int s = 0; s < 10; ++s) {
        const int number = g * 10 + s + 1;
        SwitchSlot& slot = group.switches[group.switchCount++];
        slot.address[0] = 10;
        slot.address[2] = static_cast<uint8_t>(g);
        slot.address[3] = static_cast<uint8_t>(100 - number);
        slot.switchId = static_cast<uint16_t>(number);
        std::snprintf(slot.name, sizeof slot.name, "hub-%03d", (number * 37) % 101);
        std::string swh = SwhFile(static_cast<uint16_t>(number),
                                  "$1,$Smart Switch 48-port firmware 7.1.2$2,$Example Networks");
        Put8(swh, 0, 1);
        Put16(swh, 112, static_cast<uint16_t>(number % 40));
        Put16(swh, 118, 48);
        char name[32];
        std::snprintf(name, sizeof name, "project/ABCD/%05d.swh", number);
        WriteWholeFile(dir.File(name), swh);
      }
    }

    std::string deviceList;
    std::string alerts;
    const std::string texts[7] = {"host.example.lab",
                                  "Windows 11 Pro",
                                  "HOST",
                                  "WORKGROUP",
                                  "Example Inc.",
                                  "--------",
                                  "Linux host 6.1.0-13-amd64 #1 SMP PREEMPT_DYNAMIC"};
    for (int i = 0; i < devices; ++i) {
      DeviceBytes device;
      device.switchNumber =
          static_cast<uint16_t>(i < bigHubDevices ? kBigHub : 2 + (i - bigHubDevices) % 99);
      device.addressHost = Address(10, 1 + i / 65536, (i / 256) % 256, i % 256);
      const uint8_t mac[6] = {0x02,
                              0x00,
                              static_cast<uint8_t>(i >> 16),
                              static_cast<uint8_t>(i >> 8),
                              static_cast<uint8_t>(i),
                              0x01};
      std::copy(mac, mac + 6, device.mac);
      device.scanId = 1000 + i % 17;
      device.key = static_cast<uint32_t>(i + 1);
      device.type = 1;
      device.subtype = static_cast<uint8_t>(i % 20);
      device.firstSeen = 700000000 + i;
      device.lastAlive = 800000000 - i;
      deviceList += DeviceRecord(device);
      char name[64];
      std::snprintf(name, sizeof name, "project/Devs/%02X-%02X-%02X-%02X-%02X-%02X.name.dev",
                    mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
      WriteWholeFile(dir.File(name), NameRecord({.services = "DHCP,DNS,Http",
                                                 .dns = "host.example.lab",
                                                 .netbios = "HOST",
                                                 .workgroup = "WORKGROUP",
                                                 .os = "Windows 11",
                                                 .vendor = "Example Inc."}));
      if (i >= kAlertDevices) continue;
      AlertBytes alert;
      alert.addressHost = device.addressHost;
      alert.scanId = device.scanId;
      std::copy(mac, mac + 6, alert.mac);
      alert.seenCount = static_cast<uint32_t>(i % 50);
      alerts += AlertRecordBytes(alert, AlertText(texts));
    }
    WriteWholeFile(dir.File("install/device_list.all"), deviceList);
    WriteWholeFile(dir.File("project/alert_dev.List"), alerts);
  }
};

// 24,000 stored devices, 20,000 of them on the big hub.
Site& HubSite() {
  static Site site(24000, 20000);
  return site;
}

// The engine's device list at its bound: 200,000 devices, 100,000 of them on the big hub.
Site& ListSite() {
  static Site site(200000, 100000);
  return site;
}

void BM_SwitchStatusTable(benchmark::State& state) {
  Site& site = HubSite();
  SwitchStatusTable table;
  for (auto _ : state) {
    SwitchStatusTableBuild(site.record, site.project, table);
    SortSwitchStatusTable(table, {.column = 1, .foldCase = true});
    benchmark::DoNotOptimize(table.rows.data());
  }
  state.counters["hubs"] = static_cast<double>(table.rows.size());
}
BENCHMARK(BM_SwitchStatusTable)->Unit(benchmark::kMillisecond);

void BM_AlertTable(benchmark::State& state) {
  Site& site = HubSite();
  AlertTable table;
  for (auto _ : state) {
    AlertTableLoad(site.project, table);
    SortAlertTable(table, {.column = 2, .foldCase = true});
    benchmark::DoNotOptimize(table.rows.data());
  }
  state.counters["devices"] = static_cast<double>(table.rows.size());
}
BENCHMARK(BM_AlertTable)->Unit(benchmark::kMillisecond);

// The big hub's devices read as a hub selection or a refresh reads them, off the GUI thread: the
// device list and a name file per device. The window does not wait for this; its list fills once
// the reading is done.
void HubRead(Site& site, benchmark::State& state) {
  LinkedDeviceView view;
  for (auto _ : state) {
    LinkedDeviceViewBuild(site.record, kBigHub, {site.install, site.devs}, view);
    benchmark::DoNotOptimize(view.rows.data());
  }
  state.counters["devices"] = static_cast<double>(view.rows.size());
}
void BM_HubOf20000Read(benchmark::State& state) { HubRead(HubSite(), state); }
BENCHMARK(BM_HubOf20000Read)->Unit(benchmark::kMillisecond);
void BM_HubOf100000In200000Read(benchmark::State& state) { HubRead(ListSite(), state); }
BENCHMARK(BM_HubOf100000In200000Read)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the GUI thread does with the big hub's devices once they are read, and again on a click on
// a column of the list: the view sorted (by a text, then by the MAC) and the list's rows made.
void HubShown(Site& site, benchmark::State& state) {
  LinkedDeviceView view;
  LinkedDeviceViewBuild(site.record, kBigHub, {site.install, site.devs}, view);
  bool byMac = false;
  for (auto _ : state) {
    byMac = !byMac;
    SortLinkedDeviceView(view, byMac ? SortOrder{.column = 5, .descending = true}
                                     : SortOrder{.column = 3, .foldCase = true});
    benchmark::DoNotOptimize(LinkedListRows(view, site.record).data());
  }
  state.counters["devices"] = static_cast<double>(view.rows.size());
}
void BM_HubOf20000Shown(benchmark::State& state) { HubShown(HubSite(), state); }
BENCHMARK(BM_HubOf20000Shown)->Unit(benchmark::kMillisecond);
void BM_HubOf100000In200000Shown(benchmark::State& state) { HubShown(ListSite(), state); }
BENCHMARK(BM_HubOf100000In200000Shown)->Unit(benchmark::kMillisecond)->Iterations(3);

// The GUI thread's part of a refresh after a search at the hub site (the target: under 100 ms):
// the switch and alert tables with the alert list's rows, and the 20,000 devices of the selected
// hub sorted and made rows once they are read.
void BM_RefreshAfterASearch(benchmark::State& state) {
  Site& site = HubSite();
  SwitchStatusTable switches;
  AlertTable alerts;
  LinkedDeviceView read;
  LinkedDeviceViewBuild(site.record, kBigHub, {site.install, site.devs}, read);
  for (auto _ : state) {
    SwitchStatusTableBuild(site.record, site.project, switches);
    SortSwitchStatusTable(switches, {.column = 2});
    AlertTableLoad(site.project, alerts);
    SortAlertTable(alerts, {.column = 0});
    benchmark::DoNotOptimize(AlertListRows(alerts).data());
    LinkedDeviceView view = read;  // the reading's view, handed over
    SortLinkedDeviceView(view, {.column = 1});
    benchmark::DoNotOptimize(LinkedListRows(view, site.record).data());
  }
}
BENCHMARK(BM_RefreshAfterASearch)->Unit(benchmark::kMillisecond);

// The export of all 200,000 devices (file menu): the text of every device with its names.
void BM_CsvOfAll200000(benchmark::State& state) {
  Site& site = ListSite();
  std::string text;
  uint32_t error = 0;
  for (auto _ : state) {
    DevicesCsvBuild(site.record, {site.install, site.devs}, kAllSwitches, text, &error);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_CsvOfAll200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The start's search for the temporary files of killed writers in the data folder, whose Devs
// folder holds 200,000 name files.
void BM_LeftoverSearch200000(benchmark::State& state) {
  Site& site = ListSite();
  for (auto _ : state) benchmark::DoNotOptimize(RecordFileLeftoversRemove(PathArg(site.project)));
}
BENCHMARK(BM_LeftoverSearch200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Sorting the 4,000 alert devices by OS text and back by address.
void BM_AlertSortStable(benchmark::State& state) {
  AlertTable table;
  AlertTableLoad(HubSite().project, table);
  for (auto _ : state) {
    SortAlertTable(table, {.column = 3, .descending = true});
    SortAlertTable(table, {.column = 0});
  }
}
BENCHMARK(BM_AlertSortStable)->Unit(benchmark::kMillisecond);

// The same two sorts as the exchange sort first specified: every pair compared, whole records
// swapped.
void ExchangeSort(AlertTable& table, bool descending,
                  bool (*before)(const AlertTableRow&, const AlertTableRow&)) {
  auto& rows = table.rows;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (descending ? before(rows[i], rows[j]) : before(rows[j], rows[i])) {
        std::swap(rows[i], rows[j]);
      }
    }
  }
}
void BM_AlertSortExchange(benchmark::State& state) {
  AlertTable table;
  AlertTableLoad(HubSite().project, table);
  for (auto _ : state) {
    ExchangeSort(table, true, [](const AlertTableRow& a, const AlertTableRow& b) {
      return std::lexicographical_compare(a.head.mac, a.head.mac + 8, b.head.mac, b.head.mac + 8);
    });
    ExchangeSort(table, false, [](const AlertTableRow& a, const AlertTableRow& b) {
      return a.head.addressHost < b.head.addressHost;
    });
  }
}
BENCHMARK(BM_AlertSortExchange)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
