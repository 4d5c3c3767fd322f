#include "bench/public_tools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "bench/poll_columns.h"
#include "tests/lab/lab_process.h"
#include "tests/support/temp_dir.h"

namespace kestrin::bench {
namespace {

using Clock = std::chrono::steady_clock;

// "198.18.0.4" and "198.18.0.253" as "198.18.0.4-253".
std::string OctetRange(const std::string& first, const std::string& last) {
  return first + "-" + last.substr(last.rfind('.') + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// nmap's greppable output: "Host: 198.18.0.5 ()\tStatus: Up" and
// "Host: 198.18.0.5 ()\tPorts: 21/open/tcp//ftp///, 23/closed/tcp//telnet///".
void NmapHosts(ToolRun& run, bool ports) {
  static const std::regex host(R"(^Host: (\S+) )");
  static const std::regex open(R"((\d+)/open/tcp)");
  for (const std::string& line : Lines(run.output)) {
    std::smatch m;
    if (!std::regex_search(line, m, host)) continue;
    const std::string address = m[1];
    if (!ports) {
      if (line.find("Status: Up") != std::string::npos) run.found.insert(address);
      continue;
    }
    const size_t at = line.find("Ports: ");
    if (at == std::string::npos) continue;
    const std::string list = line.substr(at);
    for (std::sregex_iterator i(list.begin(), list.end(), open), end; i != end; ++i) {
      run.found.insert(address + ":" + (*i)[1].str());
    }
  }
}

}  // namespace

ToolRun TimedTool(const std::string& ns, const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment) {
  static testing::TempDir scratch;
  const std::string outputPath = scratch.File("tool.out");
  ToolRun run;
  std::string error;
  // A child started from a thread inside the namespace is inside it too.
  lab::RunInNamespace(
      ns,
      [&] {
        const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const auto start = Clock::now();
        const pid_t pid = lab::SpawnProcess(argv, environment, -1, out, false, &error);
        if (pid > 0) {
          int status = 0;
          ::waitpid(pid, &status, 0);
          run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
          run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (out >= 0) ::close(out);
      },
      &error);
  run.output = testing::ReadWholeFile(outputPath);
  if (run.seconds < 0) run.output += error;
  return run;
}

ToolRun NmapPingSweep(const std::string& ns, const std::string& first, const std::string& last) {
  ToolRun run = TimedTool(ns, {"nmap", "-sn", "-n", "-oG", "-", OctetRange(first, last)});
  NmapHosts(run, false);
  return run;
}

ToolRun FpingSweep(const std::string& ns, const std::string& first, const std::string& last) {
  ToolRun run = TimedTool(ns, {"fping", "-a", "-q", "-g", first, last});
  for (const std::string& line : Lines(run.output)) {
    if (!line.empty() && line.find(' ') == std::string::npos) run.found.insert(line);
  }
  return run;
}

ToolRun NbtscanSweep(const std::string& ns, const std::string& first, const std::string& last) {
  // Script output: "198.18.0.10:KBENCH010      :<server>:<unknown>:00:00:00:00:00:00".
  ToolRun run = TimedTool(ns, {"nbtscan", "-q", "-s", ":", OctetRange(first, last)});
  static const std::regex answer(R"(^(\d+\.\d+\.\d+\.\d+):\S)");
  for (const std::string& line : Lines(run.output)) {
    std::smatch m;
    if (std::regex_search(line, m, answer)) run.found.insert(m[1]);
  }
  return run;
}

ToolRun NmapConnectScan(const std::string& ns, const std::string& first, const std::string& last,
                        const std::string& ports) {
  ToolRun run =
      TimedTool(ns, {"nmap", "-sT", "-n", "-p", ports, "-oG", "-", OctetRange(first, last)});
  NmapHosts(run, true);
  return run;
}

ToolRun SnmpbulkwalkPoll(const std::string& ns, const std::vector<std::string>& hubs,
                         const std::string& community) {
  ToolRun all;
  all.seconds = 0;
  all.exitCode = 0;
  const std::vector<std::string> env = {"MIBS="};
  auto add = [&](const ToolRun& one) {
    if (one.seconds < 0 || one.exitCode != 0) all.exitCode = one.exitCode == 0 ? -1 : one.exitCode;
    all.seconds += one.seconds;
  };
  for (const std::string& hub : hubs) {
    add(TimedTool(ns, {"snmpget", "-v2c", "-c", community, "-On", hub, oid::kSysDescr}, env));
    for (const char* column : kPollColumns) {
      const ToolRun walk = TimedTool(
          ns, {"snmpbulkwalk", "-v2c", kBulkRepetitions, "-c", community, "-On", hub, column}, env);
      add(walk);
      if (column != std::string(oid::kFdbAddress)) continue;
      // ".1.3.6.1.2.1.17.4.3.1.1.2.75.0.0.0.1 = Hex-STRING: ...": the OID's tail is the MAC.
      const std::string prefix = "." + std::string(oid::kFdbAddress) + ".";
      for (const std::string& line : Lines(walk.output)) {
        if (line.rfind(prefix, 0) != 0) continue;
        ++all.rows;
        all.found.insert(line.substr(prefix.size(), line.find(' ') - prefix.size()));
      }
    }
  }
  return all;
}

std::string PublicToolsMissing() {
  for (const char* tool : {"nmap", "fping", "nbtscan", "snmpbulkwalk", "snmpget", "snmpsimd"}) {
    if (lab::RunCommand({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) {
      return std::string(tool) + " is missing: run scripts/setup";
    }
  }
  return {};
}

}  // namespace kestrin::bench
