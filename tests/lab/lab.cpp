#include "tests/lab/lab.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/unique_fd.h"
#include "tests/lab/lab_agent.h"
#include "tests/lab/lab_plan.h"

namespace kestrin::lab {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("lab: " + what); }

// Runs `lines` through one `ip -batch`, inside `ns` when it is not empty.
void IpBatch(const std::string& ns, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  std::vector<std::string> argv = {"ip"};
  if (!ns.empty()) argv.insert(argv.end(), {"-n", ns});
  argv.insert(argv.end(), {"-batch", "-"});
  const CommandResult result = RunCommand(argv, input);
  if (result.exitCode != 0) {
    Fail("ip -batch in " + (ns.empty() ? std::string("the root namespace") : ns) +
         " failed: " + result.output);
  }
}

void Sysctl(const std::string& ns, const std::string& key, const std::string& value) {
  std::string error;
  if (!WriteSysctl(ns, key, value, &error)) Fail("sysctl " + key + " in " + ns + ": " + error);
}

// The neighbour table is one table for every namespace of the machine, and its limits can be set
// only from the first namespace. A lab of hundreds of hosts, next to other labs, needs more than
// the default 1,024 entries; the limits are raised and never lowered.
void RaiseNeighbourLimits(size_t hostCount) {
  const size_t want3 = 1024 + 8 * hostCount;
  const std::pair<const char*, size_t> limits[] = {
      {"net.ipv4.neigh.default.gc_thresh3", want3},
      {"net.ipv4.neigh.default.gc_thresh2", want3 / 2},
  };
  for (const auto& [key, want] : limits) {
    const std::string current = ReadSysctl(key);
    if (current.empty()) continue;  // not the first namespace: nothing can be done here
    if (std::strtoul(current.c_str(), nullptr, 10) < want) {
      std::string ignored;
      WriteSysctl("", key, std::to_string(want), &ignored);
    }
  }
}

std::string PrefixText(const std::string& address, int prefixLength) {
  return address + "/" + std::to_string(prefixLength);
}

// Reads the bridge port numbers of `bridge`'s ports, by interface name.
std::vector<std::pair<std::string, int>> BridgePorts(const std::string& ns,
                                                     const std::string& bridge) {
  const CommandResult result =
      RunCommand({"ip", "-n", ns, "-d", "-o", "link", "show", "master", bridge});
  if (result.exitCode != 0) Fail("listing the ports of " + bridge + ": " + result.output);
  std::vector<std::pair<std::string, int>> ports;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    // "12: name@peer: <...> ... port_no 0x3 ..."
    const size_t nameStart = line.find(": ");
    const size_t portAt = line.find(" port_no ");
    if (nameStart == std::string::npos || portAt == std::string::npos) continue;
    const size_t nameEnd = line.find_first_of("@:", nameStart + 2);
    const std::string name = line.substr(nameStart + 2, nameEnd - nameStart - 2);
    ports.emplace_back(name, static_cast<int>(std::strtol(line.c_str() + portAt + 9, nullptr, 0)));
  }
  return ports;
}

int PortOf(const std::vector<std::pair<std::string, int>>& ports, const std::string& name) {
  for (const auto& [port, number] : ports) {
    if (port == name) return number;
  }
  Fail("no bridge port for " + name);
}

// One frame from the host towards its switch's management address: the host's ARP request for it
// floods through every bridge of the segment, which learn the host's MAC on their ports.
void SendTeachingFrame(const LabHost& host, const std::string& target) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return;
  // Bound to its own interface: hosts sharing a namespace would otherwise all send through the
  // first of their macvlans.
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_BINDTODEVICE, host.interfaceName.c_str(),
               static_cast<socklen_t>(host.interfaceName.size()));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(host.addressValue);
  ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(9);  // discard
  ::inet_pton(AF_INET, target.c_str(), &remote.sin_addr);
  const char byte = 0;
  ::sendto(fd.Get(), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

}  // namespace

std::string MacText(const MacAddress& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

Lab::Lab(const LabSpec& spec) : spec_(spec) {
  try {
    Build();
  } catch (...) {
    Teardown();
    throw;
  }
}

Lab::~Lab() { Teardown(); }

void Lab::Teardown() {
  // Our own children first, so that they are reaped here; the reaper then ends whatever else
  // runs in the namespaces and deletes them.
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) StopProcess(it->pid);
  services_.clear();
  reaper_.Finish();
}

void Lab::Build() {
  if (::geteuid() != 0) Fail("building a lab needs root");
  tag_ = NewLabTag();
  PlanLab(spec_, tag_, engineNamespace_, plans_, switches_, hosts_);

  std::string error;
  if (!reaper_.Start(&error)) Fail(error);
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch =
      std::string(tmp != nullptr ? tmp : "/tmp") + "/kestrin-lab-" + tag_ + "-XXXXXX";
  if (::mkdtemp(scratch.data()) == nullptr) Fail("cannot make the scratch folder " + scratch);
  scratch_ = scratch;
  if (!reaper_.TrackFolder(scratch_)) Fail("cannot hand " + scratch_ + " to the reaper");

  RaiseNeighbourLimits(hosts_.size());
  MakeNamespaces();
  TuneNamespaces();
  WireSwitches();
  AddressHosts();
  ReadBridgePorts();
  StartServices();
  if (spec_.teachSwitches) TeachSwitches();
}

// The reaper learns each name before the namespace exists.
void Lab::MakeNamespaces() {
  namespaces_ = {engineNamespace_};
  for (size_t s = 0; s < switches_.size(); ++s) {
    namespaces_.push_back(switches_[s].namespaceName);
    if (!plans_[s].sharedNamespace.empty()) namespaces_.push_back(plans_[s].sharedNamespace);
  }
  for (const LabHost& host : hosts_) {
    if (host.namespaceName != plans_[host.switchIndex].sharedNamespace) {
      namespaces_.push_back(host.namespaceName);
    }
  }
  std::vector<std::string> adds;
  for (const std::string& ns : namespaces_) {
    if (!reaper_.TrackNamespace(ns)) Fail("cannot hand " + ns + " to the reaper");
    adds.push_back("netns add " + ns);
  }
  IpBatch("", adds);
}

// No IPv6 chatter anywhere; the engine may open ping sockets; hosts that share a namespace answer
// ARP only for their own address and announce with it; quiet hosts ignore echo requests.
void Lab::TuneNamespaces() {
  for (const std::string& ns : namespaces_) {
    Sysctl(ns, "net.ipv6.conf.all.disable_ipv6", "1");
    Sysctl(ns, "net.ipv6.conf.default.disable_ipv6", "1");
  }
  Sysctl(engineNamespace_, "net.ipv4.ping_group_range", "0 2147483647");
  Sysctl(engineNamespace_, "net.ipv4.conf.all.arp_ignore", "1");
  for (const SwitchPlan& plan : plans_) {
    if (plan.sharedNamespace.empty()) continue;
    for (const char* scope : {"all", "default"}) {
      Sysctl(plan.sharedNamespace, std::string("net.ipv4.conf.") + scope + ".arp_ignore", "1");
      Sysctl(plan.sharedNamespace, std::string("net.ipv4.conf.") + scope + ".arp_announce", "2");
    }
  }
  for (const LabHost& host : hosts_) {
    if (!host.answersPing) Sysctl(host.namespaceName, "net.ipv4.icmp_echo_ignore_all", "1");
  }
}

// Each switch: a bridge with its management address, and the links to the engine, the hosts and
// the parent switch, made from the switch's side straight into the peer namespace.
void Lab::WireSwitches() {
  std::vector<std::string> engineLines = {"link set lo up"};
  for (size_t s = 0; s < switches_.size(); ++s) {
    const LabSwitch& sw = switches_[s];
    const SwitchNames& n = plans_[s].names;
    const SwitchSpec& in = spec_.switches[s];
    std::vector<std::string> lines = {
        "link set lo up",
        "link add " + sw.bridgeName + " type bridge forward_delay 0 stp_state 0",
        "link set " + sw.bridgeName + " address " + MacText(sw.bridgeMac),
        "addr add " + PrefixText(sw.address, sw.prefixLength) + " dev " + sw.bridgeName,
        "link set " + sw.bridgeName + " up",
    };
    auto plug = [&](const std::string& port, const std::string& peer, const std::string& peerNs,
                    const std::string& peerMac) {
      std::string add = "link add " + port + " type veth peer name " + peer;
      if (!peerMac.empty()) add += " address " + peerMac;
      lines.push_back(add + " netns " + peerNs);
      lines.push_back("link set " + port + " master " + sw.bridgeName);
      lines.push_back("link set " + port + " up");
    };
    if (in.engineLink) {
      plug(n.EnginePort(), n.EngineSide(), engineNamespace_, MacText(sw.engineMac));
      engineLines.push_back("addr add " + PrefixText(sw.engineAddress, sw.prefixLength) + " dev " +
                            n.EngineSide());
      engineLines.push_back("link set " + n.EngineSide() + " up");
    }
    if (!plans_[s].sharedNamespace.empty()) {
      plug(n.TrunkPort(), n.TrunkSide(), plans_[s].sharedNamespace, "");
    }
    for (size_t h = 0, i = 0; i < hosts_.size(); ++i) {
      if (hosts_[i].switchIndex != static_cast<int>(s)) continue;
      if (plans_[s].sharedNamespace.empty()) {
        plug(n.HostPort(h), n.HostSide(h), hosts_[i].namespaceName, MacText(hosts_[i].mac));
      }
      ++h;
    }
    if (in.uplinkTo >= 0) {
      plug(n.UplinkPort(), n.UplinkParent(), switches_[in.uplinkTo].namespaceName, "");
    }
    IpBatch(sw.namespaceName, lines);
    if (in.uplinkTo >= 0) {
      const LabSwitch& parent = switches_[in.uplinkTo];
      IpBatch(parent.namespaceName,
              {"link set " + n.UplinkParent() + " master " + parent.bridgeName,
               "link set " + n.UplinkParent() + " up"});
    }
  }
  IpBatch(engineNamespace_, engineLines);
}

// Hosts: an address on their veth end, or a macvlan child of the shared trunk each.
void Lab::AddressHosts() {
  for (size_t s = 0; s < switches_.size(); ++s) {
    if (plans_[s].sharedNamespace.empty()) continue;
    std::vector<std::string> lines = {"link set lo up",
                                      "link set " + plans_[s].names.TrunkSide() + " up"};
    for (const LabHost& host : hosts_) {
      if (host.switchIndex != static_cast<int>(s)) continue;
      lines.push_back("link add " + host.interfaceName + " link " + plans_[s].names.TrunkSide() +
                      " address " + MacText(host.mac) + " type macvlan mode bridge");
      lines.push_back("addr add " + PrefixText(host.address, switches_[s].prefixLength) + " dev " +
                      host.interfaceName);
      lines.push_back("link set " + host.interfaceName + " up");
    }
    IpBatch(plans_[s].sharedNamespace, lines);
  }
  for (const LabHost& host : hosts_) {
    if (host.namespaceName == plans_[host.switchIndex].sharedNamespace) continue;
    IpBatch(host.namespaceName,
            {"link set lo up",
             "addr add " + PrefixText(host.address, switches_[host.switchIndex].prefixLength) +
                 " dev " + host.interfaceName,
             "link set " + host.interfaceName + " up"});
  }
}

// Bridge port numbers, as each switch itself numbers them.
void Lab::ReadBridgePorts() {
  for (size_t s = 0; s < switches_.size(); ++s) {
    LabSwitch& sw = switches_[s];
    const SwitchNames& n = plans_[s].names;
    const auto ports = BridgePorts(sw.namespaceName, sw.bridgeName);
    if (spec_.switches[s].engineLink) sw.enginePort = PortOf(ports, n.EnginePort());
    if (const int parent = spec_.switches[s].uplinkTo; parent >= 0) {
      sw.uplinkPort = PortOf(ports, n.UplinkPort());
      sw.parentPort =
          PortOf(BridgePorts(switches_[parent].namespaceName, switches_[parent].bridgeName),
                 n.UplinkParent());
    }
    const int trunkPort = plans_[s].sharedNamespace.empty() ? 0 : PortOf(ports, n.TrunkPort());
    for (size_t h = 0, i = 0; i < hosts_.size(); ++i) {
      if (hosts_[i].switchIndex != static_cast<int>(s)) continue;
      hosts_[i].bridgePort = trunkPort != 0 ? trunkPort : PortOf(ports, n.HostPort(h));
      ++h;
    }
  }
}

// The switches' and hosts' agents and the hosts' further services; returns once every agent
// answers.
void Lab::StartServices() {
  std::vector<AgentProcess> agents;
  for (size_t s = 0; s < switches_.size(); ++s) {
    const SwitchSpec& in = spec_.switches[s];
    if (!in.snmp) continue;
    agents.push_back(StartSnmpAgent(*this, switches_[s].namespaceName, switches_[s].address,
                                    *in.snmp, SwitchAgentConfig(*in.snmp, switches_[s].bridgeName),
                                    "snmpd-" + switches_[s].namespaceName));
  }
  for (size_t s = 0, i = 0; s < spec_.switches.size(); ++s) {
    for (const HostSpec& hostIn : spec_.switches[s].hosts) {
      const LabHost& host = hosts_[i++];
      if (hostIn.snmp) {
        agents.push_back(StartSnmpAgent(*this, host.namespaceName, host.address, *hostIn.snmp,
                                        HostAgentConfig(*hostIn.snmp), "snmpd-" + host.address));
      }
      for (size_t k = 0; k < hostIn.services.size(); ++k) {
        std::vector<std::string> argv = hostIn.services[k];
        for (std::string& arg : argv) {
          for (size_t at; (at = arg.find("{address}")) != std::string::npos;) {
            arg.replace(at, 9, host.address);
          }
        }
        Start(host.namespaceName, argv, "service-" + host.address + "-" + std::to_string(k));
      }
    }
  }
  for (const AgentProcess& agent : agents) WaitForSnmpAgent(*this, agent);
}

void Lab::RunInEngine(const std::function<void()>& work) const {
  std::string error;
  if (!RunInNamespace(engineNamespace_, work, &error)) Fail(error);
}

CommandResult Lab::Run(const std::string& namespaceName,
                       const std::vector<std::string>& argv) const {
  std::vector<std::string> full = {"ip", "netns", "exec", namespaceName};
  full.insert(full.end(), argv.begin(), argv.end());
  return RunCommand(full);
}

pid_t Lab::Start(const std::string& namespaceName, const std::vector<std::string>& argv,
                 const std::string& logName) {
  if (std::find(namespaces_.begin(), namespaces_.end(), namespaceName) == namespaces_.end()) {
    Fail("not a namespace of this lab: " + namespaceName);
  }
  std::vector<std::string> full = {"ip", "netns", "exec", namespaceName};
  full.insert(full.end(), argv.begin(), argv.end());
  std::string error;
  const pid_t pid = SpawnBackground(full, scratch_ + "/" + logName + ".log", {}, &error);
  if (pid < 0) Fail("starting " + logName + ": " + error);
  services_.push_back({pid, logName});
  return pid;
}

void Lab::TeachSwitches() const {
  const auto teach = [this](const LabHost& host) {
    std::string error;
    if (!RunInNamespace(
            host.namespaceName,
            [&] { SendTeachingFrame(host, switches_[host.switchIndex].address); }, &error)) {
      Fail(error);
    }
  };
  for (const LabHost& host : hosts_) teach(host);
  // A frame that reaches a bridge port before the port forwards is dropped unlearned, and on a
  // loaded machine the kernel may bring a fresh port up late: every host that its switch has not
  // learned yet sends again, until the switch holds it or a minute has passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (size_t s = 0; s < switches_.size(); ++s) {
    for (;;) {
      const CommandResult fdb = RunCommand({"bridge", "-n", switches_[s].namespaceName, "fdb",
                                            "show", "br", switches_[s].bridgeName});
      std::vector<const LabHost*> missing;
      for (const LabHost& host : hosts_) {
        if (host.switchIndex == static_cast<int>(s) &&
            fdb.output.find(MacText(host.mac) + " dev ") == std::string::npos) {
          missing.push_back(&host);
        }
      }
      if (missing.empty()) break;
      if (std::chrono::steady_clock::now() > deadline) {
        Fail(switches_[s].namespaceName + " did not learn " + std::to_string(missing.size()) +
             " hosts");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      for (const LabHost* host : missing) teach(*host);
    }
  }
}

}  // namespace kestrin::lab
