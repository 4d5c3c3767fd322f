#include "tests/support/snmp_agents.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/snmp/snmp_exchange.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace kestrin::testing {
std::optional<platform::SnmpMessage> SnmpExchange(const platform::SnmpEndpoint& agent,
                                                  platform::SnmpVersion version,
                                                  const std::string& community,
                                                  platform::SnmpPduType type,
                                                  const std::string& oidText, uint32_t timeoutMs) {
  auto session = platform::SnmpBlockingSession::Open();
  platform::SnmpVarBind vb;
  if (!session || !platform::SnmpOidFromText(oidText, vb.name)) return std::nullopt;
  platform::SnmpRequest request;
  request.destination = agent;
  request.version = version;
  request.community = community;
  request.type = type;
  request.requestId = 4242;
  request.varbinds = {&vb, 1};
  request.timeoutMs = timeoutMs;
  platform::SnmpMessage answer;
  if (!session->Exchange(request, answer)) return std::nullopt;
  return answer;
}

std::string SnmprecText(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    platform::SnmpOid x, y;
    platform::SnmpOidFromText(a.substr(0, a.find('|')), x);
    platform::SnmpOidFromText(b.substr(0, b.find('|')), y);
    return x < y;
  });
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

uint16_t FreeLoopbackPort() {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

AgentProcess::~AgentProcess() { Stop(); }

platform::SnmpEndpoint AgentProcess::Endpoint() const { return {address_, port_}; }

std::string AgentProcess::Log() const { return ReadWholeFile(dir_.File("agent.log")); }

void AgentProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool AgentProcess::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::string& probeCommunity) {
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir_.File("agent.log");
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pid_ = pid;

  // Ready once it answers anything; give a starting Python agent time to index its data, on a
  // machine that may be busy starting many others.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (SnmpExchange(Endpoint(), platform::SnmpVersion::kV2c, probeCommunity,
                     platform::SnmpPduType::kGet, "1.3.6.1.2.1.1.3.0", 200)) {
      return true;
    }
  }
  Stop();
  return false;
}

namespace {

// snmpsimd gives up root for nobody, who must read the data and write the index cache.
void MakeSnmpsimFolders(const TempDir& dir) {
  ::mkdir(dir.File("data").c_str(), 0755);
  ::mkdir(dir.File("cache").c_str(), 0777);
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(dir.File("cache").c_str(), 0777);
}

void WriteSnmprec(const std::string& file, const std::string& text) {
  WriteWholeFile(file, text);
  ::chmod(file.c_str(), 0644);
}

}  // namespace

SnmpsimAgent::SnmpsimAgent(const std::map<std::string, std::string>& snmprecByCommunity) {
  MakeSnmpsimFolders(dir_);
  for (const auto& [community, text] : snmprecByCommunity) {
    WriteSnmprec(dir_.File("data/" + community + ".snmprec"), text);
  }
  Run({"127.0.0.1"}, snmprecByCommunity.begin()->first, false);
}

SnmpsimAgent::SnmpsimAgent(const std::vector<SnmpsimSite>& sites) {
  // snmpsimd numbers its endpoints 1.3.6.1.6.1.1.0, .1, ... and picks the data file
  // <community>/<endpoint>.snmprec for a request that reached that endpoint.
  MakeSnmpsimFolders(dir_);
  std::vector<std::string> addresses;
  for (size_t i = 0; i < sites.size(); ++i) {
    addresses.push_back(sites[i].address);
    for (const auto& [community, text] : sites[i].snmprecByCommunity) {
      const std::string folder = dir_.File("data/" + community);
      ::mkdir(folder.c_str(), 0755);
      WriteSnmprec(folder + "/1.3.6.1.6.1.1." + std::to_string(i) + ".snmprec", text);
    }
  }
  platform::SnmpEndpoint first;
  if (platform::SnmpEndpointFromText(addresses[0], 0, first)) address_ = first.address;
  Run(addresses, sites[0].snmprecByCommunity.begin()->first, true);
}

void SnmpsimAgent::Run(const std::vector<std::string>& addresses, const std::string& probeCommunity,
                       bool byEndpoint) {
  for (int attempt = 0; attempt < 3 && !Running(); ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv = {
        "snmpsimd",
        "--data-dir=" + dir_.File("data"),
        "--cache-dir=" + dir_.File("cache"),
        "--logging-method=stderr",
    };
    for (const std::string& address : addresses) {
      argv.push_back("--agent-udpv4-endpoint=" + address + ":" + std::to_string(port_));
    }
    // Only the SNMPv1/v2c engine picks data by the endpoint a request reached.
    if (byEndpoint) argv.push_back("--v2c-arch");
    if (::geteuid() == 0) {
      argv.push_back("--process-user=nobody");
      argv.push_back("--process-group=nogroup");
    }
    Start(argv, {}, probeCommunity);
  }
}

SnmpdAgent::SnmpdAgent(const std::string& configLines, const std::string& probeCommunity,
                       const std::vector<std::string>& extraArguments) {
  const std::string state = dir_.File("state");
  ::mkdir(state.c_str(), 0700);
  for (int attempt = 0; attempt < 3 && !Running(); ++attempt) {
    port_ = FreeLoopbackPort();
    const std::string conf = dir_.File("snmpd.conf");
    WriteWholeFile(
        conf, "agentaddress udp:127.0.0.1:" + std::to_string(port_) + "\n" + configLines + "\n");
    std::vector<std::string> argv = {"snmpd", "-f", "-C", "-c", conf, "-Lo", "--master=none"};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    Start(argv, {"SNMP_PERSISTENT_DIR=" + state, "MIBS="}, probeCommunity);
  }
}

}  // namespace kestrin::testing
