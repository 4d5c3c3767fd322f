// A search of the real holdvane with its NetBIOS, TCP-service and UNIX-banner phases on: a switch
// without an agent, registered as a virtual hub for its /28 subnet, with Samba's nmbd, vsftpd,
// Python's HTTP server and a Linux telnet daemon on it. A test manager asks for the search and
// reads the notices, as the manager does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/control_file.h"
#include "common/control_record.h"
#include "common/mailslot_message.h"
#include "common/service_info_names.h"
#include "platform/run_folder.h"
#include "tests/engine/probes/probe_daemons.h"
#include "tests/engine/probes/probe_peers.h"
#include "tests/engine/service/test_manager.h"
#include "tests/lab/lab.h"
#include "tests/lab/lab_fixture.h"
#include "tests/lab/lab_process.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using lab::Lab;
using lab::LabHost;
using lab::LabSpec;
using testing::CodeOf;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestManager;
using testing::WriteWholeFile;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

// The engine at .1, the switch at .2, the hosts at .3 to .6.
constexpr const char* kNmbd = "198.18.66.3";
constexpr const char* kFtp = "198.18.66.4";
constexpr const char* kHttp = "198.18.66.5";
constexpr const char* kTelnet = "198.18.66.6";

LabSpec ServicesLab() {
  lab::SwitchSpec hub;
  hub.subnet = "198.18.66.0/28";
  hub.snmp.reset();
  for (const char* address : {kNmbd, kFtp, kHttp, kTelnet}) hub.hosts.push_back(lab::Host(address));
  LabSpec spec;
  spec.switches = {hub};
  spec.teachSwitches = false;
  return spec;
}

// One group with the switch as a virtual hub; ping search, Windows extended scan, port scan and
// FingerPrint scan on, the default service ports.
ControlRecord Settings() {
  ControlRecord settings{};
  settings.groupCount = 1;
  settings.snmpTimeout = 500;
  for (size_t offset = 32; offset <= 57; ++offset) {
    reinterpret_cast<uint8_t*>(&settings)[offset] = 2;
  }
  settings.pingSearch = kOptionOn;
  settings.windowsExtendedScan = kOptionOn;
  settings.portScan = kOptionOn;
  settings.fingerPrintScan = kOptionOn;
  settings.probeBurstSize = 1;
  settings.probeBurstPauseMs = 1;
  const uint16_t ports[] = {21, 23, 25, 110, 80};
  for (int slot = 0; slot < 5; ++slot) {
    settings.serviceEnables[slot] = 1;
    settings.servicePorts[slot] = ports[slot];
  }
  std::strcpy(settings.siteName, "Lab site");
  GroupRecord& group = settings.groups[0];
  group.groupId = 1;
  group.switchCount = 1;
  std::strcpy(group.name, "Group1");
  SwitchSlot& slot = group.switches[0];
  const uint8_t address[4] = {198, 18, 66, 2}, mask[4] = {255, 255, 255, 240};
  std::memcpy(slot.address, address, 4);
  std::memcpy(slot.mask, mask, 4);
  slot.switchId = 1;
  slot.virtualHub = 1;
  std::strcpy(slot.name, "lab hub");
  return settings;
}

class ProbeSearchLabTest : public lab::LabTest {
 protected:
  void SetUp() override {
    lab::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string missing = testing::ProbeDaemonsMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    network = std::make_unique<Lab>(ServicesLab());
    testing::NmbdStart(*network, HostAt(kNmbd), "KESTRINNMB", "LABGROUP");
    testing::VsftpdStart(*network, HostAt(kFtp), "Kestrin lab FTP");
    testing::HttpServerStart(*network, HostAt(kHttp));
    peers.InetdPort(HostAt(kTelnet).namespaceName, kTelnet, 23, testing::TelnetdCommand());
    peers.Start();

    for (const char* folder : {"run", "Install", "Project", "Project/Devs", "Log"}) {
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0) << folder;
    }
    WriteWholeFile(
        dir.File("kestrin.conf"),
        testing::EngineConfigText(dir.File("Install"), dir.File("Project"), dir.File("Log")));
    uint32_t error = 0;
    ASSERT_EQ(ControlFileWrite(dir.File("Install/KestrinBase.ctl"), Settings(), &error), 0);
    runEnv = std::make_unique<ScopedEnv>(platform::kRunFolderEnvVar, dir.File("run"));
    manager = std::make_unique<TestManager>();
  }
  void TearDown() override {
    if (engine > 0) {
      ::kill(engine, SIGKILL);
      ::waitpid(engine, nullptr, 0);
    }
  }

  const LabHost& HostAt(const std::string& address) const {
    for (const LabHost& host : network->Hosts()) {
      if (host.address == address) return host;
    }
    throw std::runtime_error("no host " + address);
  }
  std::string DevsFile(const std::string& address, const char* suffix) const {
    const lab::MacAddress& m = HostAt(address).mac;
    char name[32];
    std::snprintf(name, sizeof name, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    return dir.File(std::string("Project/Devs/") + name + suffix);
  }

  TempDir dir;
  std::unique_ptr<Lab> network;
  testing::ProbePeers peers;
  std::unique_ptr<ScopedEnv> runEnv;
  std::unique_ptr<TestManager> manager;
  pid_t engine = -1;
};

TEST_F(ProbeSearchLabTest, ASearchRunsTheNetbiosServiceAndBannerPhasesOnTheHubsHosts) {
  std::string error;
  engine = lab::SpawnProcess(
      {"ip", "netns", "exec", network->EngineNamespace(), kHoldvane},
      {"KESTRIN_CONFIG=" + dir.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir.File("run")}, -1, -1,
      false, &error);
  ASSERT_GT(engine, 0) << error;
  ASSERT_EQ(manager->NextCode(30s), "R1..00") << ReadWholeFile(dir.File("Log/Holdvane.log"));

  // Every step in order: the NetBIOS phase ("53"), the services ("56"), and the banner phase
  // ("57"), which runs only because the search marked the host whose telnet port answered.
  ASSERT_EQ(manager->Send("S1M0"), 0);
  std::string codes;
  MailslotMessage end{};
  for (;;) {
    const auto message = manager->Next(90s);
    ASSERT_TRUE(message.has_value()) << codes << ReadWholeFile(dir.File("Log/Holdvane.log"));
    const std::string code = CodeOf(*message);
    codes += code + " ";
    if (code.rfind("S5", 0) == 0 || code.rfind("S2", 0) == 0) {
      end = *message;
      break;
    }
  }
  EXPECT_EQ(codes, "S1M050 S1M051 S1M052 S1M053 S1M056 S1M057 S1M05E S1M060 S5M060 ");
  EXPECT_EQ(end.body.searchEnd.counters[2], 4u);  // devices

  // The greeting and the HTTP answer of the hosts that gave them, in files named by their MACs.
  EXPECT_EQ(ReadWholeFile(DevsFile(kFtp, kFtpInfoSuffix)),
            "AnswerCode:220 \r\nServer:Kestrin lab FTP\r\n");
  const std::string web = ReadWholeFile(DevsFile(kHttp, kWebInfoSuffix));
  EXPECT_EQ(web.rfind("AnswerCode:HTTP/1.0 200 OK\r\nServer:SimpleHTTP/0.6 Python/", 0), 0u) << web;
  EXPECT_FALSE(testing::FileExists(DevsFile(kNmbd, kFtpInfoSuffix)));
  EXPECT_FALSE(testing::FileExists(DevsFile(kTelnet, kWebInfoSuffix)));

  ::kill(engine, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(engine, &status, 0), engine);
  engine = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kestrin
