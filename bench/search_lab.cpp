#include "bench/search_lab.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/engine/probes/probe_daemons.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/lab/lab_plan.h"

namespace kestrin::bench {
namespace {

constexpr char kSubnet[] = "198.18.0.0/24";
constexpr char kHubA[] = "198.18.0.2";
constexpr char kHubB[] = "198.18.0.3";
constexpr char kFirstHost[] = "198.18.0.4";
constexpr int kHostsPerHub = kSearchLabHosts / 2;
constexpr int kStationsPerHub = kHubForwardingEntries / 2;
constexpr int kUplinkPort = kHubPorts;

// The hosts that run a service, by their last octet: spread over both hubs.
constexpr int kNetbiosHosts[] = {10, 30, 50, 70, 90, 140, 160, 180, 200, 220};
constexpr int kFtpHosts[] = {20, 60, 150, 190, 230};
constexpr int kHttpHosts[] = {25, 65, 155, 195, 235};
constexpr int kTelnetHosts[] = {40, 100, 170, 210, 250};

std::string Octet(int last) { return "198.18.0." + std::to_string(last); }

lab::LabSpec Spec() {
  lab::SwitchSpec a;
  a.subnet = kSubnet;
  a.address = kHubA;
  a.snmp.reset();  // the hub's agent is snmpsim, started by SearchLab
  a.hosts = lab::HostRange(kFirstHost, kHostsPerHub);
  lab::SwitchSpec b = a;
  b.address = kHubB;
  b.engineLink = false;
  b.uplinkTo = 0;
  b.hosts = lab::HostRange(Octet(4 + kHostsPerHub), kHostsPerHub);
  lab::LabSpec spec;
  spec.switches = {a, b};
  spec.teachSwitches = false;  // the hubs' tables are snmpsim's data, not the bridges'
  return spec;
}

// A station that only the hubs know (no address, never on the wire).
std::string StationMac(size_t hub, int i) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:4b:%02x:5a:%02x:%02x", static_cast<unsigned>(hub),
                (i >> 8) & 0xFF, i & 0xFF);
  return mac;
}

// The stations hanging below one hub: its real hosts first, then stations without an address.
std::vector<testing::SimHost> HubStations(const lab::Lab& network, size_t hub) {
  std::vector<testing::SimHost> stations;
  for (const lab::LabHost& host : network.Hosts()) {
    if (host.switchIndex != static_cast<int>(hub)) continue;
    const uint32_t port = 1 + static_cast<uint32_t>(stations.size()) % (kHubPorts - 1);
    stations.push_back({lab::MacText(host.mac), port, host.address, 1});
  }
  for (int i = 0; stations.size() < kStationsPerHub; ++i) {
    const uint32_t port = 1 + static_cast<uint32_t>(stations.size()) % (kHubPorts - 1);
    stations.push_back({StationMac(hub, i), port, "", 1});
  }
  return stations;
}

std::string HubSnmprecText(const lab::Lab& network, size_t hub) {
  testing::SimHub sim;
  sim.sysDescr = "Kestrin bench hub " + std::string(hub == 0 ? "A" : "B");
  sim.bridgeMac = lab::MacText(network.Switches()[hub].bridgeMac);
  for (uint32_t p = 1; p <= kHubPorts; ++p) {
    sim.ports.push_back({p, p, 6, "ge1/0/" + std::to_string(p), 1000ull * p, 2000ull * p, 0});
  }
  sim.hosts = HubStations(network, hub);
  // The other hub's stations are learned on the uplink; their addresses are that hub's to tell.
  for (testing::SimHost other : HubStations(network, 1 - hub)) {
    other.bridgePort = kUplinkPort;
    other.address.clear();
    sim.hosts.push_back(other);
  }
  return testing::HubSnmprec(sim);
}

template <typename Ready>
void WaitFor(Ready ready, int seconds, const std::string& what) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error(what + " did not answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace

SearchLab::SearchLab() {
  network_ = std::make_unique<lab::Lab>(Spec());
  for (const lab::LabHost& host : network_->Hosts()) hosts_.insert(host.address);
  // snmpsimd gives up root for "nobody", who must read its data and write its index cache.
  ::chmod(agentFolder_.Path().c_str(), 0755);
  for (size_t hub = 0; hub < 2; ++hub) StartHubAgent(hub, HubSnmprecText(*network_, hub));
  StartDaemons();
}

SearchLab::~SearchLab() = default;

std::vector<std::string> SearchLab::HubAddresses() const { return {kHubA, kHubB}; }

std::string SearchLab::FirstHost() const { return kFirstHost; }

std::string SearchLab::LastHost() const { return Octet(3 + kSearchLabHosts); }

void SearchLab::StartHubAgent(size_t hub, const std::string& snmprec) {
  const lab::LabSwitch& sw = network_->Switches()[hub];
  const std::string folder = agentFolder_.File("hub" + std::to_string(hub));
  for (const std::string& sub : {folder, folder + "/data", folder + "/cache"}) {
    ::mkdir(sub.c_str(), 0755);
  }
  ::chmod((folder + "/cache").c_str(), 0777);
  const std::string data = folder + "/data/" + kHubCommunity + ".snmprec";
  testing::WriteWholeFile(data, snmprec);
  ::chmod(data.c_str(), 0644);
  network_->Start(sw.namespaceName,
                  {"snmpsimd", "--data-dir=" + folder + "/data", "--cache-dir=" + folder + "/cache",
                   "--logging-method=stderr", "--agent-udpv4-endpoint=" + sw.address + ":161",
                   "--process-user=nobody", "--process-group=nogroup"},
                  "snmpsimd-hub" + std::to_string(hub));
  WaitFor(
      [&] {
        return network_
                   ->Run(EngineNamespace(), {"snmpget", "-v2c", "-c", kHubCommunity, "-On", "-t",
                                             "1", "-r", "0", sw.address, "1.3.6.1.2.1.1.1.0"})
                   .exitCode == 0;
      },
      120, "snmpsimd at " + sw.address);
}

void SearchLab::StartDaemons() {
  auto host = [&](int last) -> const lab::LabHost& {
    for (const lab::LabHost& h : network_->Hosts()) {
      if (h.address == Octet(last)) return h;
    }
    throw std::runtime_error("no host " + Octet(last));
  };
  for (int last : kNetbiosHosts) {
    char name[16];
    std::snprintf(name, sizeof name, "KBENCH%03d", last);
    testing::NmbdStart(*network_, host(last), name, "BENCHGROUP");
    services_.netbios.insert(Octet(last));
  }
  for (int last : kFtpHosts) {
    testing::VsftpdStart(*network_, host(last), "Kestrin bench FTP");
    services_.ftp.insert(Octet(last));
  }
  for (int last : kHttpHosts) {
    testing::HttpServerStart(*network_, host(last));
    services_.http.insert(Octet(last));
  }
  for (int last : kTelnetHosts) {
    peers_.InetdPort(host(last).namespaceName, Octet(last), 23, testing::TelnetdCommand());
    services_.telnet.insert(Octet(last));
  }
  peers_.Start();
}

}  // namespace kestrin::bench
