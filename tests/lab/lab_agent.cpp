#include "tests/lab/lab_agent.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace kestrin::lab {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("lab: " + what); }

constexpr const char kSysDescrOid[] = "1.3.6.1.2.1.1.1.0";

// A text on one line of snmpd.conf: the agent would read a line break as a new directive.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::string ReadTail(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

std::string BridgeMibHelperPath() { return KESTRIN_LAB_BRIDGE_MIB_HELPER; }

std::vector<std::string> SwitchAgentConfig(const SnmpAgentSpec& spec,
                                           const std::string& bridgeName) {
  std::vector<std::string> config = {
      "sysdescr " + OneLine(spec.sysDescr.empty() ? "Kestrin lab switch" : spec.sysDescr),
      // The whole BRIDGE-MIB subtree is ours, served live from the bridge's forwarding table.
      "pass_persist .1.3.6.1.2.1.17 " + BridgeMibHelperPath() + " " + bridgeName,
  };
  for (const std::string& line : spec.extraConfig) config.push_back(OneLine(line));
  return config;
}

std::vector<std::string> HostAgentConfig(const SnmpAgentSpec& spec) {
  std::vector<std::string> config = {
      "sysdescr " + OneLine(spec.sysDescr.empty() ? "Kestrin lab host" : spec.sysDescr)};
  for (const std::string& line : spec.extraConfig) config.push_back(OneLine(line));
  return config;
}

AgentProcess StartSnmpAgent(Lab& lab, const std::string& namespaceName, const std::string& address,
                            const SnmpAgentSpec& spec, const std::vector<std::string>& config,
                            const std::string& name) {
  const std::string base = lab.ScratchFolder() + "/" + name;
  {
    std::ofstream out(base + ".conf");
    out << "agentaddress udp:" << address << ":161\n";
    out << "rocommunity " << OneLine(spec.community) << " default\n";
    for (const std::string& line : config) out << line << "\n";
    if (!out) Fail("cannot write " + base + ".conf");
  }
  // -C: no configuration but ours; -f: stays in the foreground, so the pid is the agent's;
  // persistent state goes to the scratch folder instead of /var/lib/snmp.
  AgentProcess agent;
  agent.pid =
      lab.Start(namespaceName,
                {"env", "SNMP_PERSISTENT_DIR=" + base + ".state", "MIBS=", "snmpd", "-f", "-C",
                 "-c", base + ".conf", "-Lf", base + ".agent.log", "-p", base + ".pid"},
                name);
  agent.name = name;
  agent.namespaceName = namespaceName;
  agent.address = address;
  agent.community = spec.community;
  return agent;
}

void WaitForSnmpAgent(const Lab& lab, const AgentProcess& agent) {
  const std::string base = lab.ScratchFolder() + "/" + agent.name;
  // An agent starting on a loaded machine may take seconds; only one that never answers is stuck.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (!ProcessRunning(agent.pid)) {
      Fail(agent.name + " ended: " + ReadTail(base + ".log") + ReadTail(base + ".agent.log"));
    }
    const CommandResult answer =
        lab.Run(agent.namespaceName, {"snmpget", "-v2c", "-c", agent.community, "-t", "0.3", "-r",
                                      "0", "-On", agent.address, kSysDescrOid});
    if (answer.exitCode == 0) return;
    if (std::chrono::steady_clock::now() > deadline) {
      Fail(agent.name + " does not answer: " + answer.output + ReadTail(base + ".agent.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace kestrin::lab
