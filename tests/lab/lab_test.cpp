// The test network itself: what later tests rely on. Its switches tell over SNMP which bridge port
// every host hangs on, hosts behave as described, and nothing is left behind however the test
// process ends.

#include "tests/lab/lab.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/lab/lab_fixture.h"
#include "tests/lab/lab_plan.h"

namespace kestrin::lab {
namespace {

constexpr const char kFdbPort[] = "1.3.6.1.2.1.17.4.3.1.2";
constexpr const char kBasePortIfIndex[] = "1.3.6.1.2.1.17.1.4.1.2";
constexpr const char kBridgeAddress[] = "1.3.6.1.2.1.17.1.1.0";

// "OID value" lines of an snmpwalk/snmpget with -On -Oq, by OID.
std::map<std::string, std::string> SnmpQuery(const Lab& lab, const std::string& tool,
                                             const LabSwitch& sw, const std::string& oid) {
  const CommandResult result =
      lab.Run(lab.EngineNamespace(),
              {tool, "-v2c", "-c", sw.community, "-On", "-Oq", "-t", "1", sw.address, oid});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::map<std::string, std::string> rows;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) rows[line.substr(0, space)] = line.substr(space + 1);
  }
  return rows;
}

std::string FdbIndex(const MacAddress& mac) {
  std::string index;
  for (uint8_t b : mac) index += "." + std::to_string(b);
  return index;
}

class LabNetworkTest : public LabTest {};

TEST_F(LabNetworkTest, SwitchesAnswerTheBridgePortOfEveryHost) {
  LabSpec spec;
  SwitchSpec own;  // hosts in namespaces of their own, one quiet
  own.hosts = HostRange("198.18.0.10", 3);
  own.hosts.push_back(Host("198.18.0.20", false));
  SwitchSpec shared;  // hosts as macvlans of one namespace
  shared.subnet = "198.18.1.0/24";
  shared.sharedHostNamespace = true;
  shared.hosts = HostRange("198.18.1.10", 3);
  SwitchSpec cascaded;  // hangs below the first switch, on the same subnet
  cascaded.address = "198.18.0.3";
  cascaded.engineLink = false;
  cascaded.uplinkTo = 0;
  cascaded.hosts = HostRange("198.18.0.30", 2);
  spec.switches = {own, shared, cascaded};
  Lab lab(spec);
  ASSERT_EQ(lab.Hosts().size(), 9u);

  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE("switch " + std::to_string(s));
    const LabSwitch& sw = lab.Switches()[s];
    const auto fdb = SnmpQuery(lab, "snmpwalk", sw, kFdbPort);
    for (const LabHost& host : lab.Hosts()) {
      // Hosts of the cascaded switch appear on the first switch at its uplink port.
      int expected = host.bridgePort;
      if (host.switchIndex != static_cast<int>(s)) {
        if (s != 0 || host.switchIndex != 2) continue;
        expected = lab.Switches()[2].parentPort;
      }
      SCOPED_TRACE(host.address);
      const auto row = fdb.find("." + std::string(kFdbPort) + FdbIndex(host.mac));
      ASSERT_NE(row, fdb.end());
      EXPECT_EQ(row->second, std::to_string(expected));
      EXPECT_NE(expected, 0);
    }
    // One ifIndex per port: the engine's link, each host's veth or the macvlan trunk.
    const auto ports = SnmpQuery(lab, "snmpwalk", sw, kBasePortIfIndex);
    EXPECT_EQ(ports.size(), s == 0 ? 6u : 2u);
    EXPECT_EQ(
        ports.count("." + std::string(kBasePortIfIndex) + "." + std::to_string(sw.enginePort)), 1u);
    const auto bridge = SnmpQuery(lab, "snmpget", sw, kBridgeAddress);
    ASSERT_EQ(bridge.size(), 1u);
    EXPECT_EQ(bridge.begin()->second, "\"02 4B 0" + std::to_string(s) + " FF 00 01 \"");
  }
  // The cascaded switch learned the first switch's hosts at its uplink.
  const LabSwitch& child = lab.Switches()[2];
  const CommandResult walk =
      lab.Run(lab.Switches()[0].namespaceName,
              {"snmpwalk", "-v2c", "-c", child.community, "-On", "-Oq", child.address, kFdbPort});
  ASSERT_EQ(walk.exitCode, 0) << walk.output;
  EXPECT_NE(walk.output.find(FdbIndex(lab.Hosts()[0].mac) + " " + std::to_string(child.uplinkPort)),
            std::string::npos)
      << walk.output;
}

TEST_F(LabNetworkTest, HostsAnswerAsDescribed) {
  LabSpec spec;
  spec.switches.resize(1);
  spec.switches[0].snmp.reset();
  spec.switches[0].hosts = {Host("198.18.0.10"), Host("198.18.0.11", false)};
  Lab lab(spec);
  const struct {
    const char* address;
    bool answersPing;
    bool inArpTable;
  } cases[] = {
      {"198.18.0.10", true, true},
      {"198.18.0.11", false, true},   // quiet: ignores the echo request but answers ARP
      {"198.18.0.12", false, false},  // nobody
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const CommandResult ping =
        lab.Run(lab.EngineNamespace(), {"ping", "-c", "1", "-W", "1", c.address});
    EXPECT_EQ(ping.exitCode == 0, c.answersPing) << ping.output;
    const CommandResult neigh =
        lab.Run(lab.EngineNamespace(), {"ip", "-4", "neigh", "show", c.address});
    EXPECT_EQ(neigh.output.find("lladdr") != std::string::npos, c.inArpTable) << neigh.output;
  }
}

// What a lab left behind: namespaces with its tag, its scratch folder, processes started from it.
std::string Leftovers(const std::string& tag, const std::string& scratch) {
  std::string found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("k" + tag, 0) == 0) found += " namespace " + name;
  }
  if (std::filesystem::exists(scratch, ec)) found += " folder " + scratch;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(scratch) != std::string::npos) found += " process " + entry.path().string();
  }
  return found;
}

std::string LeftoversAfterWaiting(const std::string& tag, const std::string& scratch) {
  // The reaper gives what runs two seconds before it kills; a loaded machine may take longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string found = Leftovers(tag, scratch);
  while (!found.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = Leftovers(tag, scratch);
  }
  return found;
}

LabSpec SmallLab() {
  LabSpec spec;
  spec.switches.resize(1);
  spec.switches[0].hosts = HostRange("198.18.0.10", 2);
  spec.switches[0].hosts[0].snmp = SnmpAgentSpec{};
  return spec;
}

TEST_F(LabNetworkTest, TeardownLeavesNothingBehind) {
  std::string tag, scratch;
  {
    Lab lab(SmallLab());
    tag = lab.Tag();
    scratch = lab.ScratchFolder();
    ASSERT_EQ(Leftovers(tag, "/nonexistent-" + tag).find("namespace"), 1u);
  }
  EXPECT_EQ(Leftovers(tag, scratch), "");
}

TEST_F(LabNetworkTest, KilledTestProcessLeavesNothingBehind) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    try {
      Lab lab(SmallLab());
      const std::string line = lab.Tag() + " " + lab.ScratchFolder() + "\n";
      if (::write(report[1], line.data(), line.size()) < 0) ::_exit(3);
      ::pause();
    } catch (...) {
    }
    ::_exit(2);
  }
  ::close(report[1]);
  std::string line;
  char c;
  while (::read(report[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(report[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  const size_t space = line.find(' ');
  ASSERT_NE(space, std::string::npos) << "the child built no lab";
  EXPECT_EQ(LeftoversAfterWaiting(line.substr(0, space), line.substr(space + 1)), "");
}

// The description is checked before anything is made; no root needed.
TEST(LabPlanTest, RejectsDescriptionsOutsideTheLabRules) {
  const struct {
    const char* what;
    void (*edit)(LabSpec&);
  } cases[] = {
      {"no switch", [](LabSpec& s) { s.switches.clear(); }},
      {"subnet outside 198.18.0.0/15", [](LabSpec& s) { s.switches[0].subnet = "10.0.0.0/24"; }},
      {"subnet reaching past the range",
       [](LabSpec& s) { s.switches[0].subnet = "198.19.0.0/14"; }},
      {"host outside its subnet",
       [](LabSpec& s) { s.switches[0].hosts[0].address = "198.18.1.5"; }},
      {"host on the broadcast address",
       [](LabSpec& s) { s.switches[0].hosts[0].address = "198.18.0.255"; }},
      {"host on the switch's address",
       [](LabSpec& s) { s.switches[0].hosts[0].address = "198.18.0.2"; }},
      {"two hosts on one address",
       [](LabSpec& s) { s.switches[0].hosts[1].address = s.switches[0].hosts[0].address; }},
      {"not an address", [](LabSpec& s) { s.switches[0].hosts[0].address = "198.18.0"; }},
      {"quiet host in a shared namespace",
       [](LabSpec& s) {
         s.switches[0].sharedHostNamespace = true;
         s.switches[0].hosts[0].answersPing = false;
       }},
      {"uplink to itself", [](LabSpec& s) { s.switches[0].uplinkTo = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LabSpec spec;
    spec.switches.resize(1);
    spec.switches[0].hosts = HostRange("198.18.0.10", 2);
    c.edit(spec);
    std::string engine;
    std::vector<SwitchPlan> plans;
    std::vector<LabSwitch> switches;
    std::vector<LabHost> hosts;
    EXPECT_THROW(PlanLab(spec, "abcdef", engine, plans, switches, hosts), std::runtime_error);
  }
}

TEST(LabPlanTest, NamesFitInterfaceNamesAndAddressesDefault) {
  LabSpec spec;
  spec.switches.resize(2);
  spec.switches[0].hosts = HostRange("198.18.0.3", 252);
  spec.switches[1].subnet = "198.19.0.0/16";
  spec.switches[1].sharedHostNamespace = true;
  spec.switches[1].hosts = HostRange("198.19.1.1", 1200);
  std::string engine;
  std::vector<SwitchPlan> plans;
  std::vector<LabSwitch> switches;
  std::vector<LabHost> hosts;
  PlanLab(spec, "abcdef", engine, plans, switches, hosts);
  EXPECT_EQ(switches[0].address, "198.18.0.2");
  EXPECT_EQ(switches[0].engineAddress, "198.18.0.1");
  EXPECT_EQ(switches[1].address, "198.19.0.2");
  ASSERT_EQ(hosts.size(), 1452u);
  for (const LabHost& host : hosts) EXPECT_LE(host.interfaceName.size(), 15u);
  EXPECT_EQ(hosts.back().mac, (MacAddress{0x02, 0x4b, 0x01, 0x00, 0x04, 0xb0}));
}

}  // namespace
}  // namespace kestrin::lab
