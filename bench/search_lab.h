#pragma once
// The network of the whole-search benchmark: a /24 of 250 hosts behind two hubs, each hub an
// snmpsim agent of 48 ports whose forwarding table holds 4,000 entries (its own 2,000 stations on
// ports 1..47, the other hub's on its uplink port 48), with the real hosts among them at their
// addresses in the hub's ARP table, and some hosts running Samba's nmbd, vsftpd, Python's HTTP
// server or a telnet daemon. Every host has a namespace of its own, as a real station has a stack
// of its own (its own ICMP rate limit among them).
//
//   engine .1 ── hub A (.2, Linux bridge + snmpsimd) ── hub B (.3, bridge + snmpsimd)
//                 └ hosts .4 .. .128                      └ hosts .129 .. .253
//
// Addresses from 198.18.0.0/24 only. Building needs root and takes a minute or so.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/probes/probe_peers.h"
#include "tests/lab/lab.h"
#include "tests/support/temp_dir.h"

namespace kestrin::bench {

inline constexpr int kSearchLabHosts = 250;
inline constexpr int kHubPorts = 48;
inline constexpr int kHubForwardingEntries = 4000;  // per hub
inline constexpr char kHubCommunity[] = "public";

// What each host runs, by address.
struct SearchLabServices {
  std::set<std::string> netbios, ftp, http, telnet;
};

class SearchLab {
 public:
  // Builds the network and starts every agent and daemon; throws std::runtime_error naming the
  // step that failed.
  SearchLab();
  ~SearchLab();
  SearchLab(const SearchLab&) = delete;
  SearchLab& operator=(const SearchLab&) = delete;

  const lab::Lab& Network() const { return *network_; }
  const std::string& EngineNamespace() const { return network_->EngineNamespace(); }
  // The hubs' management addresses, hub A first.
  std::vector<std::string> HubAddresses() const;
  // The 250 hosts' addresses, and the first and last of them.
  const std::set<std::string>& HostAddresses() const { return hosts_; }
  std::string FirstHost() const;
  std::string LastHost() const;
  const SearchLabServices& Services() const { return services_; }

 private:
  void StartHubAgent(size_t hub, const std::string& snmprec);
  void StartDaemons();

  std::unique_ptr<lab::Lab> network_;
  testing::TempDir agentFolder_;  // snmpsim's data and cache, readable by "nobody"
  testing::ProbePeers peers_;     // the telnet hosts' inetd
  std::set<std::string> hosts_;
  SearchLabServices services_;
};

}  // namespace kestrin::bench
