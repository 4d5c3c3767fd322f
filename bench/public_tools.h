#pragma once
// The public tools that the whole-search benchmark sets beside the engine, each run from a thread
// inside the engine's namespace (so no "ip netns exec" weighs on its time) and its output read
// for what it found.

#include <set>
#include <string>
#include <vector>

namespace kestrin::bench {

struct ToolRun {
  double seconds = -1;  // -1: the tool could not be run
  int exitCode = -1;
  std::string output;  // standard output and standard error
  // Addresses, or "address:port" for a port scan; for snmpbulkwalk the MACs (as OID arcs) of the
  // forwarding tables, and `rows` their rows over both hubs.
  std::set<std::string> found;
  size_t rows = 0;
};

// Runs argv inside the namespace `ns` and times it from spawn to exit.
ToolRun TimedTool(const std::string& ns, const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment = {});

// "first" and "last" are dotted addresses of one /24; the tools take the range between.
ToolRun NmapPingSweep(const std::string& ns, const std::string& first, const std::string& last);
ToolRun FpingSweep(const std::string& ns, const std::string& first, const std::string& last);
ToolRun NbtscanSweep(const std::string& ns, const std::string& first, const std::string& last);
ToolRun NmapConnectScan(const std::string& ns, const std::string& first, const std::string& last,
                        const std::string& ports);
// snmpget of sysDescr.0 and one snmpbulkwalk -Cr25 per polled column, hub after hub.
ToolRun SnmpbulkwalkPoll(const std::string& ns, const std::vector<std::string>& hubs,
                         const std::string& community);

// Which of the tools is missing on this machine ("" when all are there).
std::string PublicToolsMissing();

}  // namespace kestrin::bench
