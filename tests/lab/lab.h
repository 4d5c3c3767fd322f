#pragma once
// The test network: switches, hosts and an engine, each in network namespaces of their own,
// built from a short description and removed again on every exit path.
//
//   engine namespace ── veth ──┐
//                              │ switch namespace: Linux bridge (+ snmpd answering BRIDGE-MIB)
//   host namespaces ── veth ───┤   (or, for large counts, macvlan children of one namespace)
//   a further switch ── veth ──┘   (cascade)
//
// Every name carries a tag unique to the run, so labs of concurrent test processes never meet.
// Addresses come only from 198.18.0.0/15, the range set aside for network benchmarks, and no
// traffic leaves the lab's namespaces. Building needs root; a failure throws std::runtime_error
// naming the step, after removing whatever had been made.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/lab/lab_process.h"
#include "tests/lab/lab_reaper.h"

namespace kestrin::lab {

// The only addresses a lab may use: 198.18.0.0/15 (host order).
inline constexpr uint32_t kLabRangeFirst = 0xC6120000u;
inline constexpr uint32_t kLabRangeLast = 0xC613FFFFu;

// An SNMP agent (net-snmp snmpd) run for a switch or a host.
struct SnmpAgentSpec {
  std::string community = "public";
  std::string sysDescr;                  // empty: "Kestrin lab switch" or "Kestrin lab host"
  std::vector<std::string> extraConfig;  // further snmpd.conf lines
};

struct HostSpec {
  std::string address;      // dotted IPv4 inside the switch's subnet
  bool answersPing = true;  // false: ignores echo requests but answers ARP like any host
  std::optional<SnmpAgentSpec> snmp;
  // Further services: commands started in the host's namespace once the network is up and
  // stopped at teardown; "{address}" in an argument becomes the host's address.
  std::vector<std::vector<std::string>> services;
};

struct SwitchSpec {
  std::string subnet = "198.18.0.0/24";
  std::string address;        // the switch's management address; empty: the subnet's .2
  std::string engineAddress;  // the engine's address on this switch; empty: the subnet's .1
  bool engineLink = true;     // false: the engine reaches this switch only through a cascade
  int uplinkTo = -1;          // index of an earlier switch this one hangs from, or -1
  // Hosts as macvlan children of one namespace (arp_ignore=1, arp_announce=2, a MAC each):
  // cheaper for hundreds of hosts, but they cannot ignore pings one by one.
  bool sharedHostNamespace = false;
  std::optional<SnmpAgentSpec> snmp = SnmpAgentSpec{};  // nullopt: a switch without an agent
  std::vector<HostSpec> hosts;
};

struct LabSpec {
  std::vector<SwitchSpec> switches;
  // Let every host send one frame at the end of the build, so that each switch's forwarding
  // table knows every host. The engine's neighbour table stays untouched either way.
  bool teachSwitches = true;
};

// A host at `address`; `answersPing` false makes it ignore echo requests.
HostSpec Host(const std::string& address, bool answersPing = true);
// `count` answering hosts at consecutive addresses from `first`.
std::vector<HostSpec> HostRange(const std::string& first, int count);

using MacAddress = std::array<uint8_t, 6>;

struct LabHost {
  int switchIndex = 0;
  std::string address;
  uint32_t addressValue = 0;  // host order
  MacAddress mac{};
  std::string namespaceName;
  std::string interfaceName;  // inside namespaceName
  int bridgePort = 0;         // the switch's bridge port number that the host hangs on
  bool answersPing = true;
};

struct LabSwitch {
  std::string namespaceName;
  std::string bridgeName;
  std::string address;
  int prefixLength = 24;
  MacAddress bridgeMac{};
  std::string community;  // empty when the switch has no agent
  std::string engineAddress;
  std::string engineInterface;  // inside the engine namespace; empty without an engine link
  MacAddress engineMac{};
  int enginePort = 0;  // bridge port of the engine's link (0 without one)
  int uplinkPort = 0;  // bridge port towards the parent switch (0 without one)
  int parentPort = 0;  // the parent switch's bridge port for that uplink
};

struct SwitchPlan;

class Lab {
 public:
  explicit Lab(const LabSpec& spec);
  ~Lab();
  Lab(const Lab&) = delete;
  Lab& operator=(const Lab&) = delete;

  const std::string& Tag() const { return tag_; }
  const std::string& EngineNamespace() const { return engineNamespace_; }
  const std::vector<LabSwitch>& Switches() const { return switches_; }
  const std::vector<LabHost>& Hosts() const { return hosts_; }
  // A folder of the lab's own, removed at teardown.
  const std::string& ScratchFolder() const { return scratch_; }

  // Runs `work` on a thread inside the engine namespace (throws when it cannot be joined).
  void RunInEngine(const std::function<void()>& work) const;
  // Runs a command inside one of the lab's namespaces and returns its exit code and output.
  CommandResult Run(const std::string& namespaceName, const std::vector<std::string>& argv) const;
  // Starts a background process inside one of the lab's namespaces; it is stopped at teardown.
  // Its output goes to <scratch>/<logName>.log. Throws when it cannot be started.
  pid_t Start(const std::string& namespaceName, const std::vector<std::string>& argv,
              const std::string& logName);
  // Makes every host send frames towards its switch until each switch's forwarding table holds
  // every host that hangs below it (throws after a minute).
  void TeachSwitches() const;

 private:
  struct Service {
    pid_t pid;
    std::string name;
  };
  void Build();
  void MakeNamespaces();
  void TuneNamespaces();
  void WireSwitches();
  void AddressHosts();
  void ReadBridgePorts();
  void StartServices();
  void Teardown();

  LabSpec spec_;
  std::vector<SwitchPlan> plans_;
  std::string tag_;
  std::string scratch_;
  std::string engineNamespace_;
  std::vector<std::string> namespaces_;
  std::vector<LabSwitch> switches_;
  std::vector<LabHost> hosts_;
  std::vector<Service> services_;
  LabReaper reaper_;
};

// The path of the BRIDGE-MIB helper that the switches' snmpd runs.
std::string BridgeMibHelperPath();

// "aa:bb:cc:dd:ee:ff"
std::string MacText(const MacAddress& mac);

}  // namespace kestrin::lab
