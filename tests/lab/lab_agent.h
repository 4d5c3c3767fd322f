#pragma once
// net-snmp agents of the test network: a switch's agent answers SNMPv2-MIB and IF-MIB from its
// real interfaces and BRIDGE-MIB through our pass_persist helper; a host's agent answers what
// snmpd answers by itself plus the lines its test adds.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/lab/lab.h"

namespace kestrin::lab {

// snmpd.conf lines of a switch whose bridge is `bridgeName`.
std::vector<std::string> SwitchAgentConfig(const SnmpAgentSpec& spec,
                                           const std::string& bridgeName);
// snmpd.conf lines of a host.
std::vector<std::string> HostAgentConfig(const SnmpAgentSpec& spec);

struct AgentProcess {
  pid_t pid = -1;
  std::string name;  // names its files in the lab's scratch folder
  std::string namespaceName;
  std::string address;
  std::string community;
};

// Starts snmpd in `namespaceName`, listening on udp `address`:161 with `config` (the agent's
// address and community lines are added here).
AgentProcess StartSnmpAgent(Lab& lab, const std::string& namespaceName, const std::string& address,
                            const SnmpAgentSpec& spec, const std::vector<std::string>& config,
                            const std::string& name);

// Waits until the agent answers a GET of sysDescr.0 (throws after a minute, or at once when the
// agent has ended, with the end of its log).
void WaitForSnmpAgent(const Lab& lab, const AgentProcess& agent);

}  // namespace kestrin::lab
