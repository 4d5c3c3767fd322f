#include "bench/agent_namespace.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/lab/lab_process.h"

namespace kestrin::bench {

using Clock = std::chrono::steady_clock;

AgentNamespace::AgentNamespace(const std::string& tag)
    : name_("kbench-" + std::to_string(::getpid()) + "-" + tag) {
  if (::geteuid() != 0) {
    failure_ = "needs root for a network namespace";
    return;
  }
  if (!reaper_.Start(&failure_) || !reaper_.TrackNamespace(name_)) {
    if (failure_.empty()) failure_ = "the reaper did not take the namespace";
    return;
  }
  const lab::CommandResult made = lab::RunCommand({"ip", "netns", "add", name_});
  if (made.exitCode != 0) {
    failure_ = "ip netns add: " + made.output;
    return;
  }
  // No IPv6 chatter: the bridge learns no addresses but those the benchmark gives it.
  for (const char* key : {"net.ipv6.conf.all.disable_ipv6", "net.ipv6.conf.default.disable_ipv6"}) {
    lab::WriteSysctl(name_, key, "1", nullptr);
  }
  Batch("ip", {"link set lo up"});
}

AgentNamespace::~AgentNamespace() {
  if (snmpd_ > 0) lab::StopProcess(snmpd_);
  reaper_.Finish();
}

bool AgentNamespace::Batch(const std::string& tool, const std::vector<std::string>& lines) {
  if (!failure_.empty()) return false;
  const std::string file = scratch_.File(tool + ".batch");
  {
    std::ofstream out(file);
    for (const std::string& line : lines) out << line << "\n";
  }
  const lab::CommandResult result = lab::RunCommand({tool, "-n", name_, "-batch", file});
  if (result.exitCode != 0) failure_ = tool + " -batch: " + result.output.substr(0, 500);
  return failure_.empty();
}

bool AgentNamespace::StartSnmpd(const std::string& community,
                                const std::vector<std::string>& config) {
  if (!failure_.empty()) return false;
  const std::string conf = scratch_.File("snmpd.conf");
  {
    std::ofstream out(conf);
    out << "agentaddress udp:127.0.0.1:161\n";
    out << "rocommunity " << community << " default\n";
    for (const std::string& line : config) out << line << "\n";
  }
  std::string error;
  snmpd_ = lab::SpawnBackground(
      {"ip", "netns", "exec", name_, "env", "SNMP_PERSISTENT_DIR=" + scratch_.File("state"),
       "MIBS=", "snmpd", "-f", "-C", "-c", conf, "-Lf", scratch_.File("snmpd.log")},
      scratch_.File("snmpd.out"), {}, &error);
  if (snmpd_ <= 0) {
    failure_ = "snmpd: " + error;
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    const lab::CommandResult get =
        lab::RunCommand({"ip", "netns", "exec", name_, "snmpget", "-v2c", "-c", community, "-t",
                         "0.5", "-r", "0", "127.0.0.1", "1.3.6.1.2.1.1.1.0"},
                        {}, {"MIBS="});
    if (get.exitCode == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  failure_ = "snmpd does not answer";
  return false;
}

void AgentNamespace::Run(const std::function<void()>& work) {
  std::string error;
  if (!lab::RunInNamespace(name_, work, &error)) failure_ = error;
}

double AgentNamespace::Timed(const std::vector<std::string>& argv, const std::string& outputPath,
                             const std::vector<std::string>& environment) {
  double seconds = -1;
  // A child started from a thread inside the namespace is inside it too, with no "ip netns exec"
  // in between to weigh on its time.
  Run([&] {
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto start = Clock::now();
    std::string error;
    const pid_t pid = lab::SpawnProcess(argv, environment, -1, out, false, &error);
    if (pid > 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (out >= 0) ::close(out);
  });
  return seconds;
}

}  // namespace kestrin::bench
