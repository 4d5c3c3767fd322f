// A 5,000-row column walked on loopback, by the engine's GETNEXT walk and by net-snmp's snmpwalk
// (GETNEXT, no bulk) in the same run. Two agents: snmpsim, target at most 1.1 times as long; and
// net-snmp's snmpd in a network namespace with 5,000 interfaces (veth pairs), whose ifDescr column
// it serves from the kernel (root only), target at most 1.0 times: a C agent answers fast enough
// that the client's own cost shows.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench/agent_namespace.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/support/snmp_agents.h"

extern char** environ;

namespace {

using namespace kestrin;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 5000;
constexpr char kColumn[] = "1.3.6.1.2.1.2.2.1.2";
constexpr char kCommunity[] = "bench";

std::unique_ptr<testing::SnmpsimAgent> agent;
std::vector<double> ourTimes, theirTimes;

std::string Snmprec() {
  std::string text;
  for (int i = 1; i <= kRows; ++i) {
    text += std::string(kColumn) + "." + std::to_string(i) + "|4|GigabitEthernet1/0/" +
            std::to_string(i) + "\n";
  }
  text += "1.3.6.1.2.1.2.2.1.3.1|2|6\n";  // the walk leaves its column here
  return text;
}

// The engine's walk, row by row as snmpwalk asks: a row handler that counts each row of the
// column.
struct WalkRecord {
  SnmpRequestState request;
  char ipText[16] = "127.0.0.1";
  platform::SnmpOid column;
  int rows = 0;
} record;

double OurWalk() {
  SnmpSessionOpen(SnmpApiCallback6);
  SnmpSharedSession.lastRequestId = 1000;
  record.rows = 0;
  record.request.profile.bulk = kBulkRefused;
  SnmpExchange walk;
  walk.target = {&record.request, record.ipText};
  walk.community = kCommunity;
  walk.oidText = kColumn;
  walk.pduType = kSnmpPduWalk;
  walk.waitMs = kSnmpWalkWaitMs;
  const auto start = Clock::now();
  SnmpSharedExchange(walk, [](const platform::SnmpVarBind& vb) {
    if (!platform::SnmpOidStartsWith(vb.name, record.column)) return false;
    ++record.rows;
    return true;
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  SnmpSessionClose();
  return seconds;
}

double TheirWalk(int& rows) {
  const std::string out = "/tmp/kestrin-bench-snmpwalk.out";
  std::vector<std::string> args = {"snmpwalk", "-v2c", "-c",
                                   kCommunity, "-On",  "127.0.0.1:" + std::to_string(agent->Port()),
                                   kColumn};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, "snmpwalk", &actions, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream lines(out);
  rows = 0;
  for (std::string line; std::getline(lines, line);) ++rows;
  std::remove(out.c_str());
  return seconds;
}

// --- snmpd in a namespace of its own ---

std::unique_ptr<bench::AgentNamespace> space;
std::vector<double> ourSnmpdTimes, theirSnmpdTimes;

std::string BuildSnmpdAgent() {
  space = std::make_unique<bench::AgentNamespace>("walk");
  std::vector<std::string> links;
  // Veth pairs, two interfaces each (the dummy driver is not everywhere).
  for (int i = 1; i <= kRows / 2; ++i) {
    links.push_back("link add v" + std::to_string(i) + " type veth peer name w" +
                    std::to_string(i));
  }
  if (!space->Batch("ip", links) || !space->StartSnmpd(kCommunity, {})) return space->Failure();
  return "";
}

double OurSnmpdWalk() {
  double seconds = -1;
  space->Run([&] { seconds = OurWalk(); });
  return seconds;
}

double TheirSnmpdWalk(int& rows) {
  const std::string out = "/tmp/kestrin-bench-snmpwalk-ns.out";
  const double seconds = space->Timed(
      {"snmpwalk", "-v2c", "-c", kCommunity, "-On", "127.0.0.1:161", kColumn}, out, {"MIBS="});
  std::ifstream lines(out);
  rows = 0;
  for (std::string line; std::getline(lines, line);) ++rows;
  std::remove(out.c_str());
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The two walks take turns, each going first every other round, so that whatever else the
// machine does at a time weighs on both alike. The figures are the medians of the rounds.
void BM_GetNextWalkAgainstSnmpwalk(benchmark::State& state) {
  int round = 0, theirRows = 0;
  for (auto _ : state) {
    double ours = 0, theirs = 0;
    if (round++ % 2 == 0) {
      ours = OurWalk();
      theirs = TheirWalk(theirRows);
    } else {
      theirs = TheirWalk(theirRows);
      ours = OurWalk();
    }
    state.SetIterationTime(ours);
    ourTimes.push_back(ours);
    theirTimes.push_back(theirs);
    if (record.rows != kRows || theirRows != kRows) {
      state.SkipWithError("a walk did not return every row");
      break;
    }
  }
  if (ourTimes.empty() || theirTimes.empty()) return;
  state.counters["ours_s"] = Median(ourTimes);
  state.counters["snmpwalk_s"] = Median(theirTimes);
  state.counters["ratio"] = Median(ourTimes) / Median(theirTimes);
}

BENCHMARK(BM_GetNextWalkAgainstSnmpwalk)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_GetNextWalkAgainstSnmpwalk_Snmpd(benchmark::State& state) {
  static const std::string why = BuildSnmpdAgent();
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  SnmpSetLayerSettings({161, platform::SnmpVersion::kV2c, 1});
  int round = 0, theirRows = 0;
  for (auto _ : state) {
    double ours = 0, theirs = 0;
    if (round++ % 2 == 0) {
      ours = OurSnmpdWalk();
      theirs = TheirSnmpdWalk(theirRows);
    } else {
      theirs = TheirSnmpdWalk(theirRows);
      ours = OurSnmpdWalk();
    }
    // The agent lists its loopback besides the dummies.
    if (ours < 0 || theirs < 0 || record.rows < kRows || record.rows != theirRows) {
      state.SkipWithError("a walk did not return every row");
      return;
    }
    state.SetIterationTime(ours);
    ourSnmpdTimes.push_back(ours);
    theirSnmpdTimes.push_back(theirs);
  }
  state.counters["ours_s"] = Median(ourSnmpdTimes);
  state.counters["snmpwalk_s"] = Median(theirSnmpdTimes);
  state.counters["ratio"] = Median(ourSnmpdTimes) / Median(theirSnmpdTimes);
}

BENCHMARK(BM_GetNextWalkAgainstSnmpwalk_Snmpd)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  agent = std::make_unique<testing::SnmpsimAgent>(
      std::map<std::string, std::string>{{kCommunity, Snmprec()}});
  if (!agent->Running()) {
    std::fprintf(stderr, "snmpsimd did not start:\n%s\n", agent->Log().c_str());
    return 1;
  }
  platform::SnmpOidFromText(kColumn, record.column);
  SnmpSetLayerSettings({agent->Port(), platform::SnmpVersion::kV2c, 1});
  OurWalk();  // warms the agent's index up for both
  benchmark::RunSpecifiedBenchmarks();
  if (!ourTimes.empty() && !theirTimes.empty()) {
    const double ours = Median(ourTimes), theirs = Median(theirTimes);
    std::printf(
        "walk of %d rows, median of %zu rounds: ours %.3f s, snmpwalk %.3f s, ratio %.3f"
        " (target <= 1.1)\n",
        kRows, ourTimes.size(), ours, theirs, ours / theirs);
  }
  if (!ourSnmpdTimes.empty() && !theirSnmpdTimes.empty()) {
    const double ours = Median(ourSnmpdTimes), theirs = Median(theirSnmpdTimes);
    std::printf(
        "walk of %d rows from snmpd, median of %zu rounds: ours %.3f s, snmpwalk %.3f s, ratio"
        " %.3f (target <= 1.0)\n",
        record.rows, ourSnmpdTimes.size(), ours, theirs, ours / theirs);
  }
  agent.reset();
  space.reset();
  benchmark::Shutdown();
  return 0;
}
