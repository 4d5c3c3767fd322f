#pragma once
// Real SNMP agents for tests: net-snmp's snmpd and snmpsim's snmpsimd, each started by the test
// on a free loopback port with a configuration the test writes, and stopped when the object goes.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/snmp/snmp_session.h"
#include "platform/snmp/snmp_types.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

// One request and its answer, waited for on the calling thread. Nothing when no answer came
// within the time-out.
std::optional<platform::SnmpMessage> SnmpExchange(const platform::SnmpEndpoint& agent,
                                                  platform::SnmpVersion version,
                                                  const std::string& community,
                                                  platform::SnmpPduType type,
                                                  const std::string& oidText,
                                                  uint32_t timeoutMs = 1000);

// A .snmprec data set ("oid|type|value" lines) sorted by OID, as snmpsim walks it.
std::string SnmprecText(std::vector<std::string> lines);

// A free UDP port on 127.0.0.1 (free when asked; the caller binds it soon after).
uint16_t FreeLoopbackPort();

class AgentProcess {
 public:
  AgentProcess() = default;
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  uint16_t Port() const { return port_; }
  platform::SnmpEndpoint Endpoint() const;
  std::string Log() const;  // what the agent wrote so far, for failure messages
  void Stop();

 protected:
  // Starts argv (argv[0] looked up on PATH) with extra environment entries, its output going to
  // the log file, and waits until it answers a GET in community probeCommunity.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& probeCommunity);

  TempDir dir_;
  uint32_t address_ = 0x7F000001;  // host order
  uint16_t port_ = 0;

 private:
  pid_t pid_ = -1;
};

// One agent of several that one snmpsimd plays: its loopback address (127.x.y.z) and its
// .snmprec texts by community.
struct SnmpsimSite {
  std::string address;
  std::map<std::string, std::string> snmprecByCommunity;
};

// snmpsimd serving one .snmprec file per community (file name = community).
class SnmpsimAgent : public AgentProcess {
 public:
  explicit SnmpsimAgent(const std::map<std::string, std::string>& snmprecByCommunity);
  // One snmpsimd answering on each site's address, all on one port, each with its own data.
  // Endpoint() is the first site's.
  explicit SnmpsimAgent(const std::vector<SnmpsimSite>& sites);

 private:
  void Run(const std::vector<std::string>& addresses, const std::string& probeCommunity,
           bool byEndpoint);
};

// snmpd with the configuration lines given (the agent address is added here).
class SnmpdAgent : public AgentProcess {
 public:
  // extraArguments go on snmpd's command line (e.g. "-I", "proxy" to serve only what it proxies).
  SnmpdAgent(const std::string& configLines, const std::string& probeCommunity,
             const std::vector<std::string>& extraArguments = {});
};

}  // namespace kestrin::testing
