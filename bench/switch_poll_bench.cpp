// The poll of one hub of 48 ports with 4,000 forwarding entries against net-snmp's
// snmpbulkwalk -Cr25 of the same columns in the same run, over loopback, with every answer held
// 2 ms, from a slow agent, with one answer in ten or one in five lost, and from an agent that
// answers nothing above 484 bytes.
//
// Two agents: snmpsim with the hub written out as data, and net-snmp's snmpd in a network
// namespace of its own, where a Linux bridge has 48 ports (veth pairs whose other ends lie in a
// second namespace) and 4,000 static forwarding entries, served through the test network's
// BRIDGE-MIB helper, and the interface table comes from the kernel. snmpd answers fast enough
// that the client's own cost shows; it needs root, and is skipped with the reason elsewhere.
//
// Each agent is asked three ways: directly on loopback; through a delay relay that holds every
// answer 2 ms, as a switch a few hops away answers; and through one that plays a slow agent,
// holding every answer 2 ms and 0.5 ms more for every value it carries (a GETBULK of 25 rows
// takes 14.5 ms). snmpsim is also asked through relays that hold every answer 2 ms and lose one
// in ten or one in five (by a fixed seed), and through one that holds every answer 2 ms and
// answers tooBig in place of any answer above 484 bytes, the size every SNMP entity must take. The
// relays are the benchmark's own (bench/delay_proxy.h): both tools reach them at 198.18.0.1 to
// 198.18.0.7 inside a network namespace the benchmark makes ("delay"), and they ask the agent over
// its loopback. Root only; without it those cases are skipped.
//
// Ours is the engine's discovery sweep and poll with traffic collection on (SwitchAgentScan and
// SwitchPollScan, its files included); theirs is one snmpget of sysDescr.0 and one snmpbulkwalk
// per column the poll reads. The two take turns, each going first every other round; the figures
// are the medians of the rounds. Targets: at most 0.6 of theirs on snmpsim, at most 1.0 with the
// answers held 2 ms; on snmpd no slower than the poll was when it asked one GET per port and
// column (0.82 s, ratio 0.63, on an idle 8-core machine; 0.2 to 0.5 under load, where the tools'
// process starts weigh more); at most 0.6 of theirs with one answer in ten lost, every value read
// (a lost answer costs the poll about an answer's time, where snmpbulkwalk waits its 1 s
// time-out), and at most 0.8 with one in five lost, every value read in every round. The slow
// agent has no target: it shows where the time goes when the agent is slow. The small-message
// agent has none either: the summary says how many rows each side read, and snmpbulkwalk (its own
// time-out of 1 s and 5 retries) may give up a column there. Through a relay the summary also
// says how many requests each side sent again with an id it had sent before: none of ours where
// no answer is lost.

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
#include <string>

#include "bench/agent_namespace.h"
#include "bench/delay_proxy.h"
#include "bench/poll_columns.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/codepage.h"
#include "tests/engine/switch_poll/switch_agents.h"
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
  Target(std::string agentName, std::string goal) : name(std::move(agentName)), target(goal) {}
  std::string name;
  std::string target;  // the ratio it should reach, as the summary prints it
  std::string address = "127.0.0.1";
  uint16_t port = 161;
  bench::AgentNamespace* space = nullptr;  // null: the benchmark's own namespace
  bench::DelayProxy* relay = nullptr;      // the relay in front of the agent, if any
  std::vector<double> ours, theirs;
  uint64_t ourAnswers = 0, theirAnswers = 0;    // answers relayed in the last round
  uint64_t ourValues = 0, theirValues = 0;      // the values those answers carried
  bench::DelayProxy::Requests ourRequests;      // our requests of the last round, by kind
  uint64_t ourRepeated = 0, theirRepeated = 0;  // requests sent again in the last round
  uint16_t forwarding = 0;
  int theirRows = 0;  // the rows snmpbulkwalk printed in the last round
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
  ::inet_pton(AF_INET, target.address.c_str(), &hub.addressNet);
  hub.key = ntohl(hub.addressNet);
  hub.switchNumber = 1;
  // The shortest time-out and the fewest retries a search gives a hub: a lost answer costs 2 s.
  hub.snmpTimeout = 200;
  hub.snmpRetries = 1;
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
    // The answers each side took through the relay: the round trips it paid the hold for.
    auto answers = [&] { return target.relay ? target.relay->Relayed() : 0; };
    auto asked = [&] {
      return target.relay ? target.relay->Asked() : bench::DelayProxy::Requests{};
    };
    auto values = [&] { return target.relay ? target.relay->Values() : 0; };
    auto repeated = [&] { return target.relay ? target.relay->Repeated() : 0; };
    auto ourTurn = [&] {
      const uint64_t before = answers();
      const uint64_t valuesBefore = values();
      const uint64_t repeatedBefore = repeated();
      const bench::DelayProxy::Requests askedBefore = asked();
      ours = OurPoll(target);
      target.ourAnswers = answers() - before;
      target.ourValues = values() - valuesBefore;
      target.ourRepeated = repeated() - repeatedBefore;
      const bench::DelayProxy::Requests askedAfter = asked();
      target.ourRequests = {
          askedAfter.get - askedBefore.get, askedAfter.getNext - askedBefore.getNext,
          askedAfter.getBulk - askedBefore.getBulk, askedAfter.other - askedBefore.other};
    };
    auto theirTurn = [&] {
      const uint64_t before = answers();
      const uint64_t valuesBefore = values();
      const uint64_t repeatedBefore = repeated();
      theirs = TheirWalks(target, rows);
      target.theirAnswers = answers() - before;
      target.theirValues = values() - valuesBefore;
      target.theirRepeated = repeated() - repeatedBefore;
    };
    if (round++ % 2 == 0) {
      ourTurn();
      theirTurn();
    } else {
      theirTurn();
      ourTurn();
    }
    if (ours < 0 || target.forwarding < kEntries) {
      const std::string why = "round " + std::to_string(round) + ": our poll " +
                              (ours < 0 ? "failed" : "ended") + " with " +
                              std::to_string(target.forwarding) + " of " +
                              std::to_string(kEntries) + " forwarding entries read";
      state.SkipWithError(why.c_str());
      return;
    }
    if (theirs < 0) {
      state.SkipWithError(("round " + std::to_string(round) + ": snmpbulkwalk failed").c_str());
      return;
    }
    state.SetIterationTime(ours);
    target.ours.push_back(ours);
    target.theirs.push_back(theirs);
    target.theirRows = rows;
  }
  state.counters["ours_s"] = Median(target.ours);
  state.counters["snmpbulkwalk_s"] = Median(target.theirs);
  state.counters["ratio"] = Median(target.ours) / Median(target.theirs);
  state.counters["rows"] = rows;
  if (target.relay) {
    state.counters["ours_answers"] = double(target.ourAnswers);
    state.counters["snmpbulkwalk_answers"] = double(target.theirAnswers);
    state.counters["ours_sent_again"] = double(target.ourRepeated);
  }
}

// --- snmpsim ---

std::unique_ptr<testing::SnmpsimAgent> simAgent;
Target simTarget{"snmpsim", "<= 0.6"};

// Starts snmpsim with the hub once; "" when it answers, else why not.
std::string StartSim() {
  testing::SimHub hub;
  for (uint32_t i = 1; i <= kPorts; ++i)
    hub.ports.push_back({i, i, 6, "ge" + std::to_string(i), 0, 0, 0});
  for (int i = 0; i < kEntries; ++i) {
    hub.hosts.push_back({EntryMac(i), uint32_t(1 + i % kPorts), "", 1});
  }
  simAgent = std::make_unique<testing::SnmpsimAgent>(
      std::map<std::string, std::string>{{kCommunity, testing::HubSnmprec(hub)}});
  if (!simAgent->Running()) return "snmpsimd did not start";
  simTarget.port = simAgent->Port();
  OurPoll(simTarget);  // warms the agent's index up for both
  return "";
}

const std::string& SimFailure() {
  static const std::string why = StartSim();
  return why;
}

void BM_PollAgainstSnmpbulkwalk_Snmpsim(benchmark::State& state) {
  if (!SimFailure().empty()) {
    state.SkipWithError(SimFailure().c_str());
    return;
  }
  PollAgainstSnmpbulkwalk(state, simTarget);
}

// --- snmpd with a Linux bridge ---

std::unique_ptr<bench::AgentNamespace> hubSpace, hostSpace;
Target snmpdTarget{"snmpd", "no more than with one GET per port and column: 0.82 s, 0.63"};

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

const std::string& SnmpdFailure() {
  static const std::string why = BuildSnmpdHub();
  return why;
}

void BM_PollAgainstSnmpbulkwalk_Snmpd(benchmark::State& state) {
  if (!SnmpdFailure().empty()) {
    state.SkipWithError(SnmpdFailure().c_str());
    return;
  }
  PollAgainstSnmpbulkwalk(state, snmpdTarget);
}

// --- the same agents behind delay relays ---

// Each relay listens on an address of its own.
constexpr const char* kRelayAddresses[] = {"198.18.0.1", "198.18.0.2", "198.18.0.3", "198.18.0.4",
                                           "198.18.0.5", "198.18.0.6", "198.18.0.7"};
constexpr bench::DelayProxy::Hold kHeld{std::chrono::milliseconds(2), {}};
constexpr bench::DelayProxy::Hold kSlow{std::chrono::milliseconds(2),
                                        std::chrono::microseconds(500)};
constexpr bench::DelayProxy::Hold kLossy{std::chrono::milliseconds(2), {}, 10, 1, 0};
// Its seed loses the same answers on every run, six in a row from the relay's 3,252nd answer on
// (again from its 7,948th and its 16,136th). No request of snmpbulkwalk's six tries (one and 5
// retries) outlives that: the round that reaches it while snmpbulkwalk is asking fails there. Ours
// go on within each of a request's two time-outs of 2 s (up to eight tries each) and outlive it.
constexpr bench::DelayProxy::Hold kLossier{std::chrono::milliseconds(2), {}, 5, 1, 0};
constexpr bench::DelayProxy::Hold kSmall{std::chrono::milliseconds(2), {}, 0, 1, 484};

std::unique_ptr<bench::AgentNamespace> delaySpace;
std::vector<std::unique_ptr<bench::DelayProxy>> relays;
Target simHeld{"snmpsim, answers held 2 ms", "<= 1.0"};
Target snmpdHeld{"snmpd, answers held 2 ms", "<= 1.0"};
Target simSlow{"snmpsim as a slow agent", "none"};
Target snmpdSlow{"snmpd as a slow agent", "none"};
Target simLossy{"snmpsim, answers held 2 ms, one in ten lost", "<= 0.6"};
Target simLossier{"snmpsim, answers held 2 ms, one in five lost", "<= 0.8"};
Target simSmall{"snmpsim, answers held 2 ms, nothing above 484 bytes", "none"};

std::string MakeDelaySpace() {
  delaySpace = std::make_unique<bench::AgentNamespace>("delay");
  std::vector<std::string> addresses;
  for (const char* address : kRelayAddresses) {
    addresses.push_back(std::string("addr add ") + address + "/32 dev lo");
  }
  delaySpace->Batch("ip", addresses);
  return delaySpace->Failure();
}

const std::string& DelayFailure() {
  static const std::string why = MakeDelaySpace();
  return why;
}

// A relay in the delay namespace at `address`:161 in front of the agent that `agent` reaches;
// "" when it runs, else why not.
std::string StartRelay(Target& relayed, const Target& agent, const char* address,
                       bench::DelayProxy::Hold hold) {
  if (!DelayFailure().empty()) return DelayFailure();
  auto inDelay = [](const std::function<void()>& work) { delaySpace->Run(work); };
  auto inAgent = [&agent](const std::function<void()>& work) {
    if (agent.space) {
      agent.space->Run(work);
    } else {
      work();
    }
  };
  relays.push_back(std::make_unique<bench::DelayProxy>(inDelay, address, 161, inAgent,
                                                       agent.address, agent.port, hold));
  if (!relays.back()->Failure().empty()) return relays.back()->Failure();
  relayed.address = address;
  relayed.port = 161;
  relayed.space = delaySpace.get();
  relayed.relay = relays.back().get();
  return "";
}

void Relayed(benchmark::State& state, Target& relayed, const std::string& agentFailure,
             const Target& agent, const char* address, bench::DelayProxy::Hold hold) {
  if (!agentFailure.empty()) {
    state.SkipWithError(agentFailure.c_str());
    return;
  }
  if (relayed.space == nullptr) {
    const std::string why = StartRelay(relayed, agent, address, hold);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  PollAgainstSnmpbulkwalk(state, relayed);
}

void BM_PollAgainstSnmpbulkwalk_SnmpsimHeld2ms(benchmark::State& state) {
  Relayed(state, simHeld, SimFailure(), simTarget, kRelayAddresses[0], kHeld);
}
void BM_PollAgainstSnmpbulkwalk_SnmpdHeld2ms(benchmark::State& state) {
  Relayed(state, snmpdHeld, SnmpdFailure(), snmpdTarget, kRelayAddresses[1], kHeld);
}
void BM_PollAgainstSnmpbulkwalk_SnmpsimSlowAgent(benchmark::State& state) {
  Relayed(state, simSlow, SimFailure(), simTarget, kRelayAddresses[2], kSlow);
}
void BM_PollAgainstSnmpbulkwalk_SnmpdSlowAgent(benchmark::State& state) {
  Relayed(state, snmpdSlow, SnmpdFailure(), snmpdTarget, kRelayAddresses[3], kSlow);
}
void BM_PollAgainstSnmpbulkwalk_SnmpsimOneInTenLost(benchmark::State& state) {
  Relayed(state, simLossy, SimFailure(), simTarget, kRelayAddresses[4], kLossy);
}
void BM_PollAgainstSnmpbulkwalk_SnmpsimOneInFiveLost(benchmark::State& state) {
  Relayed(state, simLossier, SimFailure(), simTarget, kRelayAddresses[6], kLossier);
}
void BM_PollAgainstSnmpbulkwalk_SnmpsimSmallMessages(benchmark::State& state) {
  Relayed(state, simSmall, SimFailure(), simTarget, kRelayAddresses[5], kSmall);
}

#define POLL_CASE(name, rounds) \
  BENCHMARK(name)->UseManualTime()->Iterations(rounds)->Unit(benchmark::kMillisecond)
POLL_CASE(BM_PollAgainstSnmpbulkwalk_Snmpsim, 5);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_Snmpd, 5);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpsimHeld2ms, 5);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpdHeld2ms, 5);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpsimSlowAgent, 3);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpdSlowAgent, 3);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpsimOneInTenLost, 3);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpsimOneInFiveLost, 3);
POLL_CASE(BM_PollAgainstSnmpbulkwalk_SnmpsimSmallMessages, 3);

}  // namespace
}  // namespace kestrin

int main(int argc, char** argv) {
  using namespace kestrin;
  benchmark::Initialize(&argc, argv);
  DeviceTableAllocate();
  benchmark::RunSpecifiedBenchmarks();
  for (const Target* t : {&simTarget, &snmpdTarget, &simHeld, &snmpdHeld, &simSlow, &snmpdSlow,
                          &simLossy, &simLossier, &simSmall}) {
    if (t->ours.empty() || t->theirs.empty()) continue;
    const double ours = Median(t->ours), theirs = Median(t->theirs);
    std::printf(
        "poll of %d ports and %d forwarding entries from %s, median of %zu rounds: ours %.3f s,"
        " snmpbulkwalk -Cr25 %.3f s, ratio %.3f (target %s)",
        kPorts, kEntries, t->name.c_str(), t->ours.size(), ours, theirs, ours / theirs,
        t->target.c_str());
    if (t->relay) {
      const auto& r = t->ourRequests;
      std::printf(
          "; answers per round: ours %llu (GET %llu, GETNEXT %llu, GETBULK %llu, other %llu),"
          " theirs %llu; values ours %llu, theirs %llu; requests sent again ours %llu, theirs"
          " %llu",
          static_cast<unsigned long long>(t->ourAnswers), static_cast<unsigned long long>(r.get),
          static_cast<unsigned long long>(r.getNext), static_cast<unsigned long long>(r.getBulk),
          static_cast<unsigned long long>(r.other),
          static_cast<unsigned long long>(t->theirAnswers),
          static_cast<unsigned long long>(t->ourValues),
          static_cast<unsigned long long>(t->theirValues),
          static_cast<unsigned long long>(t->ourRepeated),
          static_cast<unsigned long long>(t->theirRepeated));
    }
    std::printf("; forwarding entries ours %u, rows snmpbulkwalk printed %d", t->forwarding,
                t->theirRows);
    std::printf("\n");
  }
  relays.clear();
  delaySpace.reset();
  simAgent.reset();
  hubSpace.reset();
  hostSpace.reset();
  benchmark::Shutdown();
  return 0;
}
