// The poll of one hub of 48 ports with 4,000 forwarding entries, on loopback, against net-snmp's
// snmpbulkwalk -Cr25 of the same columns in the same run. Target: ours takes at most as long.
//
// Two agents: snmpsim with the hub written out as data, and net-snmp's snmpd in a network
// namespace of its own, where a Linux bridge has 48 ports (veth pairs whose other ends lie in a
// second namespace) and 4,000 static forwarding entries, served through the test network's
// BRIDGE-MIB helper, and the interface table comes from the kernel. snmpd answers fast enough
// that the client's own cost shows; it needs root, and is skipped with the reason elsewhere.
//
// Ours is the engine's discovery sweep and poll with traffic collection on (SwitchAgentScan and
// SwitchPollScan, its files included); theirs is one snmpget of sysDescr.0 and one snmpbulkwalk
// per column the poll reads. The two take turns, each going first every other round; the figures
// are the medians of the rounds.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "bench/agent_namespace.h"
#include "bench/poll_columns.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/switch_discovery.h"
#include "engine/snmp/switch_oids.h"
#include "engine/snmp/switch_poll_scan.h"
#include "platform/codepage.h"
#include "tests/engine/snmp/switch_agents.h"
#include "tests/lab/lab.h"
#include "tests/lab/lab_process.h"
#include "tests/support/snmp_agents.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPorts = 48;
constexpr int kEntries = 4000;
constexpr char kCommunity[] = "public";

std::string EntryMac(int i) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:4b:bb:%02x:%02x:%02x", (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                i & 0xFF);
  return mac;
}

// An agent and where the poll and snmpbulkwalk reach it.
struct Target {
  explicit Target(std::string agentName) : name(std::move(agentName)) {}
  std::string name;
  std::string address = "127.0.0.1";
  uint16_t port = 161;
  bench::AgentNamespace* space = nullptr;  // null: the benchmark's own namespace
  std::vector<double> ours, theirs;
  uint16_t forwarding = 0;
};

double OurPoll(Target& target) {
  static testing::TempDir devs;
  Folders.devs = platform::Utf8ToUtf16(devs.Path());
  SwitchTable = {};
  SwitchRequests = {};
  SwitchTextTable = {};
  SwitchCount = 1;
  SwitchEntry& hub = SwitchTable[0];
  std::snprintf(hub.addressText, sizeof hub.addressText, "%s", target.address.c_str());
  hub.addressNet = htonl(0x7F000001);
  hub.key = 0x7F000001;
  hub.switchNumber = 1;
  hub.snmpTimeout = 500;
  hub.collectTraffic = 1;
  std::snprintf(hub.readCommunity, sizeof hub.readCommunity, "%s", kCommunity);
  DeviceCount = 0;
  SnmpSetLayerSettings({target.port, platform::SnmpVersion::kV2c, 1});
  double seconds = -1;
  auto poll = [&] {
    const auto start = Clock::now();
    if (SwitchAgentScan() == 1 && SwitchPollScan(1, 0) == 0) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
  };
  if (target.space) {
    target.space->Run(poll);
  } else {
    poll();
  }
  target.forwarding = hub.forwardingEntries;
  return seconds;
}

double TheirWalks(Target& target, int& rows) {
  static testing::TempDir scratch;
  const std::string agent = target.address + ":" + std::to_string(target.port);
  const std::string out = scratch.File("snmpbulkwalk.out");
  const std::vector<std::string> env = {"MIBS="};
  auto run = [&](const std::vector<std::string>& argv) {
    if (target.space) return target.space->Timed(argv, out, env);
    const auto start = Clock::now();
    std::string error;
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = lab::SpawnProcess(argv, env, -1, fd, false, &error);
    if (fd >= 0) ::close(fd);
    if (pid <= 0) return -1.0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double seconds = run({"snmpget", "-v2c", "-c", kCommunity, "-On", agent, oid::kSysDescr});
  rows = 0;
  for (const char* column : bench::kPollColumns) {
    seconds += run(
        {"snmpbulkwalk", "-v2c", bench::kBulkRepetitions, "-c", kCommunity, "-On", agent, column});
    std::ifstream lines(out);
    for (std::string line; std::getline(lines, line);) ++rows;
  }
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void PollAgainstSnmpbulkwalk(benchmark::State& state, Target& target) {
  int round = 0;
  int rows = 0;
  for (auto _ : state) {
    double ours = 0;
    double theirs = 0;
    if (round++ % 2 == 0) {
      ours = OurPoll(target);
      theirs = TheirWalks(target, rows);
    } else {
      theirs = TheirWalks(target, rows);
      ours = OurPoll(target);
    }
    if (ours < 0 || theirs < 0 || target.forwarding < kEntries) {
      state.SkipWithError("a poll or a walk failed, or the poll missed forwarding entries");
      return;
    }
    state.SetIterationTime(ours);
    target.ours.push_back(ours);
    target.theirs.push_back(theirs);
  }
  state.counters["ours_s"] = Median(target.ours);
  state.counters["snmpbulkwalk_s"] = Median(target.theirs);
  state.counters["ratio"] = Median(target.ours) / Median(target.theirs);
  state.counters["rows"] = rows;
}

// --- snmpsim ---

std::unique_ptr<testing::SnmpsimAgent> simAgent;
Target simTarget{"snmpsim"};

void BM_PollAgainstSnmpbulkwalk_Snmpsim(benchmark::State& state) {
  if (!simAgent) {
    testing::SimHub hub;
    for (uint32_t i = 1; i <= kPorts; ++i)
      hub.ports.push_back({i, i, 6, "ge" + std::to_string(i), 0, 0, 0});
    for (int i = 0; i < kEntries; ++i) {
      hub.hosts.push_back({EntryMac(i), uint32_t(1 + i % kPorts), "", 1});
    }
    simAgent = std::make_unique<testing::SnmpsimAgent>(
        std::map<std::string, std::string>{{kCommunity, testing::HubSnmprec(hub)}});
    if (!simAgent->Running()) {
      state.SkipWithError("snmpsimd did not start");
      return;
    }
    simTarget.port = simAgent->Port();
    OurPoll(simTarget);  // warms the agent's index up for both
  }
  PollAgainstSnmpbulkwalk(state, simTarget);
}

// --- snmpd with a Linux bridge ---

std::unique_ptr<bench::AgentNamespace> hubSpace, hostSpace;
Target snmpdTarget{"snmpd"};

std::string BuildSnmpdHub() {
  hostSpace = std::make_unique<bench::AgentNamespace>("hosts");
  hubSpace = std::make_unique<bench::AgentNamespace>("hub");
  if (!hostSpace->Failure().empty()) return hostSpace->Failure();
  std::vector<std::string> links = {"link add br0 type bridge", "link set br0 up"};
  std::vector<std::string> peers;
  for (int p = 1; p <= kPorts; ++p) {
    const std::string port = "p" + std::to_string(p);
    links.push_back("link add " + port + " type veth peer name q" + std::to_string(p) + " netns " +
                    hostSpace->Name());
    links.push_back("link set " + port + " master br0");
    links.push_back("link set " + port + " up");
    peers.push_back("link set q" + std::to_string(p) + " up");
  }
  std::vector<std::string> fdb;
  for (int i = 0; i < kEntries; ++i) {
    fdb.push_back("fdb add " + EntryMac(i) + " dev p" + std::to_string(1 + i % kPorts) +
                  " master static");
  }
  if (!hubSpace->Batch("ip", links) || !hostSpace->Batch("ip", peers) ||
      !hubSpace->Batch("bridge", fdb) ||
      !hubSpace->StartSnmpd(
          kCommunity, {"sysdescr Kestrin bench hub",
                       "pass_persist .1.3.6.1.2.1.17 " + lab::BridgeMibHelperPath() + " br0"})) {
    return hubSpace->Failure() + hostSpace->Failure();
  }
  snmpdTarget.space = hubSpace.get();
  return "";
}

void BM_PollAgainstSnmpbulkwalk_Snmpd(benchmark::State& state) {
  static std::string why = BuildSnmpdHub();
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  PollAgainstSnmpbulkwalk(state, snmpdTarget);
}

BENCHMARK(BM_PollAgainstSnmpbulkwalk_Snmpsim)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollAgainstSnmpbulkwalk_Snmpd)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin

int main(int argc, char** argv) {
  using namespace kestrin;
  benchmark::Initialize(&argc, argv);
  DeviceTableAllocate();
  benchmark::RunSpecifiedBenchmarks();
  for (const Target* t : {&simTarget, &snmpdTarget}) {
    if (t->ours.empty() || t->theirs.empty()) continue;
    const double ours = Median(t->ours), theirs = Median(t->theirs);
    std::printf(
        "poll of %d ports and %d forwarding entries from %s, median of %zu rounds: ours %.3f s,"
        " snmpbulkwalk -Cr25 %.3f s, ratio %.3f (target <= 1.0)\n",
        kPorts, kEntries, t->name.c_str(), t->ours.size(), ours, theirs, ours / theirs);
  }
  simAgent.reset();
  hubSpace.reset();
  hostSpace.reset();
  benchmark::Shutdown();
  return 0;
}
