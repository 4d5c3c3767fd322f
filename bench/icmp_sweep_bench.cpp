// The sweep of a virtual hub's subnet as the search runs it, against fping over the same range in
// the same lab: 250 hosts on one /24 (macvlans of one namespace behind a Linux bridge), the engine
// at .1 and the switch at .2. Ours is IcmpRangePing over .1 .. .254 followed by ArpHarvest;
// fping is "fping -a -g 198.18.0.1 198.18.0.254" with its defaults. Each run starts from an
// empty neighbour table, so both have to resolve every address by ARP.
//
// Counters: "found" is the number of hosts each one reported; "same" is 1 when ours found exactly
// fping's hosts, apart from the engine's own address (fping counts the local answer, while the
// harvest reads neighbours, and the engine is no neighbour of its own).
// Needs root (network namespaces); elsewhere each benchmark is skipped with the reason.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/probes/arp_probe.h"
#include "engine/probes/icmp_probe.h"
#include "tests/lab/lab.h"
#include "tests/lab/lab_fixture.h"

namespace kestrin {
namespace {

constexpr int kHosts = 250;
constexpr const char* kFirst = "198.18.0.1";
constexpr const char* kLast = "198.18.0.254";
constexpr const char* kEngineAddress = "198.18.0.1";

uint32_t HostOrder(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return ntohl(a.s_addr);
}

// The lab, built once for both benchmarks; null with the reason when it cannot be.
lab::Lab* SweepLab(std::string& reason) {
  static std::unique_ptr<lab::Lab> lab;
  static std::string why;
  static bool tried = false;
  if (!tried) {
    tried = true;
    why = lab::LabSkipReason();
    if (why.empty()) why = lab::LabSetupProblem();
    if (why.empty()) {
      try {
        lab::LabSpec spec;
        spec.switches.resize(1);
        spec.switches[0].snmp.reset();
        spec.switches[0].sharedHostNamespace = true;
        spec.switches[0].hosts = lab::HostRange("198.18.0.3", kHosts);
        lab = std::make_unique<lab::Lab>(spec);
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
  }
  reason = why;
  return lab.get();
}

// The hosts fping found last, for the comparison.
std::set<std::string>& FpingFound() {
  static std::set<std::string> found;
  return found;
}

void FlushNeighbours(const lab::Lab& lab) {
  lab.Run(lab.EngineNamespace(),
          {"ip", "neigh", "flush", "dev", lab.Switches()[0].engineInterface});
}

void BM_Fping(benchmark::State& state) {
  std::string reason;
  lab::Lab* lab = SweepLab(reason);
  if (lab == nullptr) return state.SkipWithError(reason.c_str());
  std::set<std::string> found;
  for (auto _ : state) {
    state.PauseTiming();
    FlushNeighbours(*lab);
    state.ResumeTiming();
    const lab::CommandResult result =
        lab->Run(lab->EngineNamespace(), {"fping", "-a", "-q", "-g", kFirst, kLast});
    state.PauseTiming();
    found.clear();
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) found.insert(line);
    }
    state.ResumeTiming();
  }
  FpingFound() = found;
  state.counters["found"] = static_cast<double>(found.size());
}

void BM_RangePingAndHarvest(benchmark::State& state) {
  std::string reason;
  lab::Lab* lab = SweepLab(reason);
  if (lab == nullptr) return state.SkipWithError(reason.c_str());
  // The defaults of the settings: bursts of 1 request, 1 ms pause after each.
  EngineSettings.probeBurstSize = 1;
  EngineSettings.probeBurstPauseMs = 1;
  SearchAbort = 0;
  SwitchCount = 0;
  const uint32_t first = HostOrder(kFirst), end = HostOrder(kLast) + 1;
  int harvested = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FlushNeighbours(*lab);
    state.ResumeTiming();
    lab->RunInEngine([&] {
      IcmpRangePing(first, end);
      ArpHarvest(first, end, &harvested, 1, 1, HostOrder("198.18.0.2"));
    });
  }
  std::set<std::string> found;
  for (const ArpHarvestEntry& entry : ArpHarvestTable) {
    in_addr a{entry.addressNet};
    found.insert(inet_ntoa(a));
  }
  std::set<std::string> theirs = FpingFound();
  theirs.erase(kEngineAddress);
  state.counters["found"] = harvested;
  state.counters["same"] = found == theirs ? 1 : 0;
}

BENCHMARK(BM_Fping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RangePingAndHarvest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
