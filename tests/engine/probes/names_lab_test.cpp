// DNS names, server information and the SNMP phase on the test network: a Samba host (smbd and
// nmbd with the test's own configuration), a Linux host with snmpd, a printer and a UPS served by
// snmpsim, a DNS server (dnsmasq) inside the lab that the engine's namespace is pointed at, a DNS
// server address that nobody holds, and a free address. The phases run in the engine's namespace
// as the search runs them, one after another.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/control_record.h"
#include "common/text_field.h"
#include "engine/core/device_table.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/device_poll/snmp_probe_pass.h"
#include "engine/host/local_network.h"
#include "engine/probes/dns_ptr_scan.h"
#include "engine/probes/server_info_map.h"
#include "engine/probes/server_info_scan.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/unique_fd.h"
#include "tests/lab/lab_fixture.h"
#include "tests/support/snmp_agents.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::Host;
using lab::Lab;
using lab::LabSpec;
using testing::TempDir;
using testing::WriteWholeFile;

constexpr const char* kSamba = "198.18.0.30";
constexpr const char* kLinux = "198.18.0.31";
constexpr const char* kPrinter = "198.18.0.32";
constexpr const char* kUps = "198.18.0.33";
constexpr const char* kDns = "198.18.0.53";
constexpr const char* kFree = "198.18.0.40";
constexpr const char* kDeadDns = "198.18.0.41";

uint32_t Net(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// Files the lab's services read: Samba's configuration and folders, the simulator's data.
struct ServiceFiles {
  TempDir dir;
  std::string sambaConf;
  std::string snmpData;
  std::string snmpCache;

  ServiceFiles() {
    ::chmod(dir.Path().c_str(), 0755);
    const std::string samba = dir.File("samba");
    ::mkdir(samba.c_str(), 0755);
    std::string folders;
    const struct {
      const char* option;
      const char* folder;
    } kFolders[] = {{"lock directory", "lock"},   {"state directory", "state"},
                    {"cache directory", "cache"}, {"private dir", "private"},
                    {"pid directory", "pid"},     {"ncalrpc dir", "ncalrpc"},
                    {"log file", "log"}};
    for (const auto& f : kFolders) {
      const std::string folder = samba + "/" + f.folder;
      ::mkdir(folder.c_str(), 0755);
      folders += std::string("  ") + f.option + " = " + folder +
                 (std::string(f.folder) == "log" ? "/%m.log" : "") + "\n";
    }
    sambaConf = samba + "/smb.conf";
    WriteWholeFile(sambaConf,
                   "[global]\n"
                   "  workgroup = LABGROUP\n"
                   "  netbios name = LABSAMBA\n"
                   "  server string = Kestrin lab Samba\n"
                   "  server role = standalone server\n"
                   "  map to guest = Bad User\n"
                   "  load printers = no\n"
                   "  disable spoolss = yes\n"
                   "  disable netbios = no\n" +
                       folders);

    snmpData = dir.File("snmp");
    snmpCache = dir.File("snmpcache");
    ::mkdir(snmpData.c_str(), 0755);
    ::mkdir(snmpCache.c_str(), 0777);
    ::chmod(snmpCache.c_str(), 0777);
    WriteSnmprec("printer",
                 "1.3.6.1.2.1.1.1.0|4|RICOH MP C3004ex 1.09 / RICOH Network Printer C model\n"
                 "1.3.6.1.2.1.25.3.2.1.5.1|2|2\n"
                 "1.3.6.1.2.1.25.3.5.1.1.1|2|3\n"
                 "1.3.6.1.2.1.25.3.5.1.2.1|4x|00\n"
                 "1.3.6.1.2.1.43.10.2.1.4.1.1|65|123456\n"
                 "1.3.6.1.2.1.43.10.2.1.5.1.1|65|7890\n");
    WriteSnmprec("ups",
                 "1.3.6.1.2.1.1.1.0|4|APC Web/SNMP Management Card (MB:v4.1.0 PF:v6.8.2 "
                 "MN:AP9631 HR:05)\n"
                 "1.3.6.1.4.1.318.1.1.1.1.1.1.0|4|Smart-UPS 1500\n"
                 "1.3.6.1.4.1.318.1.1.1.1.2.3.0|4|AS1234567890\n"
                 "1.3.6.1.4.1.318.1.1.1.2.1.1.0|2|2\n"
                 "1.3.6.1.4.1.318.1.1.1.2.2.1.0|66|100\n"
                 "1.3.6.1.4.1.318.1.1.1.2.2.2.0|66|27\n"
                 "1.3.6.1.4.1.318.1.1.1.2.2.4.0|2|1\n"
                 "1.3.6.1.4.1.318.1.1.1.4.1.1.0|2|2\n");
  }
  void WriteSnmprec(const std::string& community, const std::string& text) {
    const std::string file = snmpData + "/" + community + ".snmprec";
    WriteWholeFile(file, text);
    ::chmod(file.c_str(), 0644);
  }
  std::vector<std::string> Snmpsim() const {
    return {"snmpsimd",
            "--data-dir=" + snmpData,
            "--cache-dir=" + snmpCache,
            "--agent-udpv4-endpoint={address}:161",
            "--logging-method=stderr",
            "--process-user=nobody",
            "--process-group=nogroup"};
  }
};

LabSpec NamesLab(const ServiceFiles& files) {
  LabSpec spec;
  spec.switches.resize(1);
  spec.switches[0].snmp.reset();
  std::vector<lab::HostSpec>& hosts = spec.switches[0].hosts;
  lab::HostSpec samba = Host(kSamba);
  // In a process group of their own: at their end they signal their whole group.
  samba.services = {{"smbd", "-F", "-s", files.sambaConf}, {"nmbd", "-F", "-s", files.sambaConf}};
  hosts.push_back(samba);
  lab::HostSpec linuxHost = Host(kLinux);
  linuxHost.snmp = lab::SnmpAgentSpec{
      "public", "Linux linuxhost 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 x86_64", {}};
  hosts.push_back(linuxHost);
  lab::HostSpec printer = Host(kPrinter);
  printer.services = {files.Snmpsim()};
  hosts.push_back(printer);
  lab::HostSpec ups = Host(kUps);
  ups.services = {files.Snmpsim()};
  hosts.push_back(ups);
  lab::HostSpec dns = Host(kDns);
  dns.services = {{"dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
                   "--no-hosts", "--listen-address={address}", "--bind-interfaces", "--port=53",
                   "--pid-file=" + files.dir.File("dnsmasq.pid"), "--log-facility=-",
                   "--ptr-record=30.0.18.198.in-addr.arpa,labsamba.lab",
                   "--ptr-record=31.0.18.198.in-addr.arpa,linuxhost.lab",
                   "--ptr-record=32.0.18.198.in-addr.arpa,printer.lab",
                   "--ptr-record=33.0.18.198.in-addr.arpa,ups.lab",
                   "--local=/18.198.in-addr.arpa/"}};
  hosts.push_back(dns);
  return spec;
}

// Polls `ready` every 100 ms for up to 15 s.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 150; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool TcpOpens(const char* address, uint16_t port) {
  platform::UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = Net(address);
  return ::connect(s.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

// One PTR question by hand: true once the server answers at all.
bool DnsAnswers(const char* address) {
  platform::UniqueFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const uint8_t query[] = {0,   1,   1,   0,   0,   1,   0,   0,   0,   0,   0, 0,   2,   '3',
                           '0', 1,   '0', 2,   '1', '8', 3,   '1', '9', '8', 7, 'i', 'n', '-',
                           'a', 'd', 'd', 'r', 4,   'a', 'r', 'p', 'a', 0,   0, 12,  0,   1};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(53);
  to.sin_addr.s_addr = Net(address);
  ::sendto(s.Get(), query, sizeof query, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  pollfd p{s.Get(), POLLIN, 0};
  return ::poll(&p, 1, 200) == 1;
}

bool SnmpAnswers(const char* address, const char* community) {
  platform::SnmpEndpoint agent;
  platform::SnmpEndpointFromText(address, 161, agent);
  return testing::SnmpExchange(agent, platform::SnmpVersion::kV2c, community,
                               platform::SnmpPduType::kGet, "1.3.6.1.2.1.1.1.0", 200)
      .has_value();
}

class NamesLabTest : public lab::LabTest {
 protected:
  static void SetUpTestSuite() {
    if (!lab::LabSkipReason().empty() || !lab::LabSetupProblem().empty()) return;
    files_ = new ServiceFiles;
    lab_ = new Lab(NamesLab(*files_));
  }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(lab_, nullptr) << "the lab could not be built";
    ASSERT_TRUE(DeviceTableAllocate());
    SearchAbort = 0;
    savedNetwork_ = LocalNetwork;
    savedSettings_ = EngineSettings;
    bool ready = false;
    lab_->RunInEngine([&] {
      ready = WaitFor([] { return TcpOpens(kSamba, 445); }) &&
              WaitFor([] { return DnsAnswers(kDns); }) &&
              WaitFor([] { return SnmpAnswers(kPrinter, "printer"); }) &&
              WaitFor([] { return SnmpAnswers(kUps, "ups"); });
    });
    ASSERT_TRUE(ready) << "the lab's services did not come up (logs in " << lab_->ScratchFolder()
                       << ")";
  }
  void TearDown() override {
    ServerInfoSetSettings({});
    DnsPtrSetSettings({});
    SnmpSetLayerSettings({});
    LocalNetwork = savedNetwork_;
    EngineSettings = savedSettings_;
    DeviceTableFree();
  }

  // A device as the hub poll and the earlier probes leave it.
  static DeviceEntry& Device(const char* address, bool alive, bool netbios,
                             const char* community = "") {
    DeviceEntry& d = DeviceEntryCreate(DeviceCount++, 1000);
    std::strcpy(d.addressText, address);
    d.addressNet = Net(address);
    d.alive = alive ? 1 : 0;
    if (netbios) {
      d.type = 3;
      ProbeSentMark(d, kProbeNetbios) = 1;
      ProbeAnswerMark(d, kProbeNetbios) = 1;
    }
    std::strcpy(d.community, community);
    return d;
  }

  static ServiceFiles* files_;
  static Lab* lab_;
  LocalNetworkValues savedNetwork_;
  ControlRecord savedSettings_{};
};
ServiceFiles* NamesLabTest::files_ = nullptr;
Lab* NamesLabTest::lab_ = nullptr;

TEST_F(NamesLabTest, ASearchNamesTheSambaUnixPrinterAndUpsHosts) {
  DeviceCount = 0;
  DeviceEntry& samba = Device(kSamba, true, true);
  DeviceEntry& free = Device(kFree, false, true);  // answered NetBIOS once, gone since
  DeviceEntry& linuxHost = Device(kLinux, true, false, "public");
  DeviceEntry& printer = Device(kPrinter, true, false, "printer");
  DeviceEntry& ups = Device(kUps, true, false, "ups");
  DeviceEntry& dns = Device(kDns, true, false);

  // The engine's own deadline: Samba starts its RPC service for the first question, and its
  // answer takes seconds on a busy machine.
  ServerInfoSetSettings({KESTRIN_SERVERINFO_HELPER, kServerInfoDeadlineMs});
  SnmpSetLayerSettings({161, platform::SnmpVersion::kV2c, 2});
  EngineSettings.scanOnlyPingAnswered = kOptionOff;
  // The first server holds no address: every question waits for it once, then the lab's answers.
  LocalNetwork.dns1Net = Net(kDeadDns);
  LocalNetwork.dns2Net = Net(kDns);
  DnsPtrSetSettings({1, 53});

  lab_->RunInEngine([] {
    ServerInfoScan();
    SnmpProbePass();
    DnsPtrScan();
  });

  // Samba, a standalone server, reports an NT server of version 6.1 without the domain-master
  // bit: Windows Server 2008 R2 in the mapping, as a server.
  EXPECT_EQ(ProbeAnswerMark(samba, kProbeServerInfo), 1);
  EXPECT_EQ(samba.serverPlatformId, 500);
  EXPECT_EQ(samba.serverVersionMajor, 6);
  EXPECT_EQ(samba.serverVersionMinor, 1);
  EXPECT_EQ(samba.serverTypeBits & (kServerTypeNt | kServerTypeServerNt | kServerTypeDomainMaster),
            kServerTypeNt | kServerTypeServerNt);
  EXPECT_EQ(samba.type, 1);
  EXPECT_EQ(samba.subtype, 13);
  EXPECT_EQ(samba.role, 2);
  EXPECT_EQ(samba.flags, kDeviceClassified);
  // No agent on the Samba host: asked, no answer.
  EXPECT_EQ(ProbeAnswerMark(samba, kProbeSnmp), 0);

  // The free address cost its deadline and nothing else.
  EXPECT_EQ(ProbeSentMark(free, kProbeServerInfo), 1);
  EXPECT_EQ(ProbeAnswerMark(free, kProbeServerInfo), 0);
  EXPECT_EQ(free.type, 3);

  EXPECT_EQ(linuxHost.type, 10);
  EXPECT_EQ(linuxHost.subtype, 4);
  EXPECT_EQ(ProbeAnswerMark(linuxHost, kProbeSnmp), 1);
  EXPECT_EQ(FieldText(linuxHost.texts.systemDescription).substr(0, 15), "Linux linuxhost");

  EXPECT_EQ(printer.type, 14);
  EXPECT_EQ(printer.flags, kDeviceSnmpPrinterOrUps);
  EXPECT_EQ(printer.valueBlock[0] | (printer.valueBlock[1] << 8) | (printer.valueBlock[2] << 16),
            123456);
  EXPECT_EQ(ups.type, 16);
  EXPECT_EQ(ups.subtype, 2);
  EXPECT_EQ(FieldText(ups.workgroup), "Smart-UPS 1500");
  EXPECT_EQ(ups.valueBlock[0], 100);

  EXPECT_STREQ(samba.dnsName, "labsamba.lab");
  EXPECT_STREQ(linuxHost.dnsName, "linuxhost.lab");
  EXPECT_STREQ(printer.dnsName, "printer.lab");
  EXPECT_STREQ(ups.dnsName, "ups.lab");
  EXPECT_STREQ(dns.dnsName, "") << "NXDOMAIN";
  EXPECT_STREQ(free.dnsName, "") << "not alive: not asked";
}

}  // namespace
}  // namespace kestrin
