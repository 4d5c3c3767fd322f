// A whole search of 250 hosts behind two hubs by the real holdvane, set beside the public tools
// that do the work of each of its phases, on the same hosts in the same run:
//
//   ICMP/ARP alive phase   nmap -sn, fping -g
//   NetBIOS phase          nbtscan
//   TCP-service phase      nmap -sT -p 21,23,25,80,110
//   hub poll               snmpget + snmpbulkwalk -Cr25 of every column the poll reads, both hubs
//   whole search           "S1M0" to the end notice "S5M0" over the engine's socket, against the
//                          sum of the tools (the faster ICMP tool counted)
//
// The engine's phase times are those it writes into the month's search log; what it found is read
// from its device list and the hubs' state files. The engine and the tools take turns, each going
// first every other round, and every figure is the median of the rounds; every tool starts from
// an empty neighbour table, as the search does after its ARP flush. Also: the engine's peak
// resident memory (VmHWM) with the device table full. Prints one table; needs root and the tools
// of scripts/setup. Usage: bench_whole_search [--rounds=N] (default 5).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/poll_columns.h"
#include "bench/public_tools.h"
#include "bench/search_engine.h"
#include "bench/search_lab.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "tests/engine/probes/probe_daemons.h"
#include "tests/lab/lab_fixture.h"
#include "tests/lab/lab_process.h"

namespace kestrin::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kServicePorts[] = "21,23,25,80,110";

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// One row of the table: our times and theirs over the rounds, and whether each round found the
// same hosts.
struct Row {
  std::string phase, tool;
  std::vector<double> ours, theirs;
  size_t oursFound = 0, theirsFound = 0, expected = 0;
  bool same = true;

  void Add(double ourSeconds, const std::set<std::string>& ourSet, const ToolRun& run,
           const std::set<std::string>& within) {
    ours.push_back(ourSeconds);
    theirs.push_back(run.seconds);
    std::set<std::string> theirSet;
    for (const std::string& f : run.found) {
      if (within.count(f.substr(0, f.find(':')))) theirSet.insert(f);
    }
    oursFound = ourSet.size();
    theirsFound = theirSet.size();
    same = same && ourSet == theirSet;
  }
};

void PrintRow(const Row& row) {
  const double ours = Median(row.ours), theirs = Median(row.theirs);
  char found[48];
  std::snprintf(found, sizeof found, "%zu/%zu/%zu", row.oursFound, row.theirsFound, row.expected);
  std::printf("| %-26s | %9.3f | %-34s | %9.3f | %5.2f | %-17s | %-4s |\n", row.phase.c_str(), ours,
              row.tool.c_str(), theirs, theirs > 0 ? ours / theirs : 0.0, found,
              row.same ? "yes" : "NO");
}

void Flush(const SearchLab& lab) {
  lab.Network().Run(lab.EngineNamespace(), {"ip", "neigh", "flush", "all"});
}

struct Bench {
  explicit Bench(const SearchLab& l) : lab(l) {
    auto name = [](Row& row, const std::string& phase, const std::string& tool) {
      row.phase = phase;
      row.tool = tool;
    };
    name(alive, "ICMP/ARP alive", "nmap -sn");
    name(aliveFping, "ICMP/ARP alive", "fping -a -g");
    name(netbios, "NetBIOS node status", "nbtscan");
    name(tcp, "TCP services", std::string("nmap -sT -p ") + kServicePorts);
    name(poll, "hub poll (2 hubs)",
         "snmpget + " + std::to_string(std::size(kPollColumns)) + " snmpbulkwalks per hub");
    name(whole, "whole search S1M0..S5M0", "sum of the tools above");
    const size_t hosts = lab.HostAddresses().size();
    alive.expected = aliveFping.expected = hosts;
    netbios.expected = lab.Services().netbios.size();
    tcp.expected =
        lab.Services().ftp.size() + lab.Services().http.size() + lab.Services().telnet.size();
    poll.expected = kHubForwardingEntries;  // every station is on both hubs' tables
  }

  struct ToolRound {
    ToolRun nmapPing, fping, nbtscan, nmapConnect, bulkwalk;
  };

  ToolRound Tools() {
    const std::string& ns = lab.EngineNamespace();
    const std::string first = lab.FirstHost(), last = lab.LastHost();
    ToolRound r;
    Flush(lab);
    r.nmapPing = NmapPingSweep(ns, first, last);
    Flush(lab);
    r.fping = FpingSweep(ns, first, last);
    Flush(lab);
    r.nbtscan = NbtscanSweep(ns, first, last);
    Flush(lab);
    r.nmapConnect = NmapConnectScan(ns, first, last, kServicePorts);
    Flush(lab);
    r.bulkwalk = SnmpbulkwalkPoll(ns, lab.HubAddresses(), kHubCommunity);
    return r;
  }

  bool Round(SearchEngine& engine, int round) {
    SearchOutcome search;
    ToolRound tools;
    if (round % 2 == 0) {
      search = engine.Search();
      tools = Tools();
    } else {
      tools = Tools();
      search = engine.Search();
    }
    if (!search.ok) {
      std::fprintf(stderr, "round %d: the search failed: %s\n", round, search.codes.c_str());
      return false;
    }
    for (const ToolRun* run :
         {&tools.nmapPing, &tools.fping, &tools.nbtscan, &tools.nmapConnect, &tools.bulkwalk}) {
      if (run->seconds < 0) {
        std::fprintf(stderr, "round %d: a tool could not be run: %s\n", round,
                     run->output.substr(0, 500).c_str());
        return false;
      }
    }
    devices = search.devices;
    const EngineFindings found = engine.Findings(lab.HostAddresses());
    const auto& hosts = lab.HostAddresses();
    auto ms = [&](int field) { return search.line.phaseMs[field] / 1000.0; };
    alive.Add(ms(kScanPhaseAlive), found.alive, tools.nmapPing, hosts);
    aliveFping.Add(ms(kScanPhaseAlive), found.alive, tools.fping, hosts);
    netbios.Add(ms(kScanPhaseNetbios), found.netbios, tools.nbtscan, hosts);
    tcp.Add(ms(kScanPhaseServices), found.ports, tools.nmapConnect, hosts);

    // The stations: the MACs of the forwarding tables, for us the devices they made.
    poll.ours.push_back(ms(kScanPhaseHubPoll));
    poll.theirs.push_back(tools.bulkwalk.seconds);
    poll.oursFound = search.devices;
    poll.theirsFound = tools.bulkwalk.found.size();
    poll.same = poll.same && poll.oursFound == poll.theirsFound;
    storedEntries = engine.ForwardingEntries();
    walkedRows = tools.bulkwalk.rows;

    whole.ours.push_back(search.seconds);
    whole.theirs.push_back(std::min(tools.nmapPing.seconds, tools.fping.seconds) +
                           tools.nbtscan.seconds + tools.nmapConnect.seconds +
                           tools.bulkwalk.seconds);
    whole.oursFound = search.devices;
    whole.theirsFound = 0;
    whole.expected = 0;
    std::fprintf(stderr, "round %d: %s\n", round, search.codes.c_str());
    return true;
  }

  void Print(int rounds, const std::string& loadBefore, double firstSearch, uint32_t firstDevices,
             long peakKb, long residentKb) {
    std::printf(
        "\nWhole search: 250 hosts on 198.18.0.0/24 behind 2 snmpsim hubs of %d ports and "
        "%d forwarding entries each;\nmedians of %d rounds, engine and tools taking turns "
        "to go first. Machine: %ld CPUs, load average %s before, %s after.\n\n",
        kHubPorts, kHubForwardingEntries, rounds, ::sysconf(_SC_NPROCESSORS_ONLN),
        loadBefore.c_str(), LoadAverage().c_str());
    std::printf("| %-26s | %9s | %-34s | %9s | %5s | %-17s | %-4s |\n", "phase", "Kestrin s",
                "public tool", "tool s", "ratio", "found us/them/lab", "same");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(),
                std::string(11, '-').c_str(), std::string(36, '-').c_str(),
                std::string(11, '-').c_str(), std::string(7, '-').c_str(),
                std::string(19, '-').c_str(), std::string(6, '-').c_str());
    for (const Row* row : {&alive, &aliveFping, &netbios, &tcp, &poll}) PrintRow(*row);
    const double ours = Median(whole.ours), theirs = Median(whole.theirs);
    char devicesText[32];
    std::snprintf(devicesText, sizeof devicesText, "%u devices", devices);
    std::printf("| %-26s | %9.3f | %-34s | %9.3f | %5.2f | %-17s | %-4s |\n", whole.phase.c_str(),
                ours, whole.tool.c_str(), theirs, ours / theirs, devicesText, "");
    std::printf(
        "\nHub poll: the forwarding rows walked %zu, kept by the engine %u (it keeps at "
        "most %d over all hubs of a poll).\n",
        walkedRows, storedEntries, kForwardingCapacity);
    std::printf("First search (empty data folders): %.3f s, %u devices.\n", firstSearch,
                firstDevices);
    std::printf(
        "Engine memory with %u devices: peak resident (VmHWM) %.1f MB, resident now "
        "(VmRSS) %.1f MB; target under 64 MB.\n",
        devices, peakKb / 1024.0, residentKb / 1024.0);
  }

  const SearchLab& lab;
  Row alive, aliveFping, netbios, tcp, poll, whole;
  uint32_t devices = 0;
  uint32_t storedEntries = 0;
  size_t walkedRows = 0;
};

int Run(int rounds) {
  std::string why = lab::LabSkipReason();
  if (!why.empty()) {
    std::printf("bench_whole_search skipped: %s\n", why.c_str());
    return 0;
  }
  for (const std::string& problem :
       {lab::LabSetupProblem(), PublicToolsMissing(), testing::ProbeDaemonsMissing()}) {
    if (!problem.empty()) {
      std::fprintf(stderr, "bench_whole_search: %s\n", problem.c_str());
      return 1;
    }
  }
  const std::string loadBefore = LoadAverage();
  const auto buildStart = Clock::now();
  std::unique_ptr<SearchLab> lab;
  std::unique_ptr<SearchEngine> engine;
  try {
    lab = std::make_unique<SearchLab>();
    std::fprintf(stderr, "lab built in %.1f s\n",
                 std::chrono::duration<double>(Clock::now() - buildStart).count());
    engine = std::make_unique<SearchEngine>(*lab);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_whole_search: %s\n", e.what());
    return 1;
  }
  // The first search stores every device; the rounds after it are the steady state.
  const SearchOutcome first = engine->Search();
  if (!first.ok) {
    std::fprintf(stderr, "bench_whole_search: the first search failed: %s\n", first.codes.c_str());
    return 1;
  }
  std::fprintf(stderr, "first search: %s\n", first.codes.c_str());
  Bench bench(*lab);
  for (int round = 0; round < rounds; ++round) {
    if (!bench.Round(*engine, round)) return 1;
  }
  bench.Print(rounds, loadBefore, first.seconds, first.devices, engine->PeakResidentKb(),
              engine->ResidentKb());
  return 0;
}

}  // namespace
}  // namespace kestrin::bench

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    // Google Benchmark's flags, which scripts/bench hands to every benchmark, are not ours.
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  return kestrin::bench::Run(rounds);
}
