// The engine against real links and as a real process: adapter choice inside a network namespace
// of the test network, and holdvane started, refused a second time and stopped, in the test
// network's engine namespace (so that the engine sees only the lab's links).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/event_log.h"
#include "engine/host/adapter_info.h"
#include "platform/service.h"
#include "tests/lab/lab.h"
#include "tests/lab/lab_fixture.h"
#include "tests/lab/lab_process.h"
#include "tests/support/child_process.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using lab::CommandResult;
using lab::Lab;
using lab::LabSpec;
using lab::SwitchSpec;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

// One switch without an agent: the engine namespace gets one link, 198.18.60.1/24.
LabSpec OneLinkLab() {
  SwitchSpec hub;
  hub.subnet = "198.18.60.0/24";
  hub.snmp.reset();
  LabSpec spec;
  spec.switches = {hub};
  spec.teachSwitches = false;
  return spec;
}

void IpIn(const Lab& network, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult result = network.Run(network.EngineNamespace(), argv);
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

class EngineLabTest : public lab::LabTest {};

TEST_F(EngineLabTest, ChoosesAmongRealLinksByTheRule) {
  Lab network(OneLinkLab());
  // Beside the lab's link: a link with the default route (and so the DNS server), a link that is
  // down, and a virtual adapter (a VMware prefix) with an address of its own; each a veth pair.
  IpIn(network, {"link", "add", "kvA", "address", "02:00:00:00:61:01", "type", "veth", "peer",
                 "name", "kvAp", "address", "02:00:00:00:61:02"});
  IpIn(network, {"addr", "add", "198.18.61.2/24", "dev", "kvA"});
  IpIn(network, {"link", "set", "kvA", "up"});
  IpIn(network, {"link", "set", "kvAp", "up"});
  IpIn(network, {"route", "add", "default", "via", "198.18.61.1", "dev", "kvA"});
  IpIn(network, {"link", "add", "kvB", "address", "02:00:00:00:62:01", "type", "veth", "peer",
                 "name", "kvBp", "address", "02:00:00:00:62:02"});
  IpIn(network, {"link", "add", "kvD", "address", "00:50:56:00:00:63", "type", "veth", "peer",
                 "name", "kvDp", "address", "02:00:00:00:63:02"});
  IpIn(network, {"addr", "add", "198.18.63.2/24", "dev", "kvD"});
  IpIn(network, {"link", "set", "kvD", "up"});

  TempDir dir;
  WriteWholeFile(dir.File("resolv.conf"), "nameserver 198.18.9.53\n");
  ::mkdir(dir.File("sys").c_str(), 0755);
  AdapterInfoBlock block;
  int result = 1;
  int withAdapterKey = 1;
  std::string keyedFirst;
  network.RunInEngine([&] {
    // A sysfs mounted from inside the namespace shows that namespace's interfaces.
    if (::mount("sysfs", dir.File("sys").c_str(), "sysfs", 0, nullptr) != 0) return;
    AdapterSources sources;
    sources.sysClassNet = dir.File("sys/class/net");
    sources.resolvConfFiles = {dir.File("resolv.conf")};
    sources.leaseFolders = {};
    uint32_t count = 0;
    result = AdapterInfoRead(kAdapterModeAll, 100, &count, &block, nullptr, sources);
    sources.adapterName = network.Switches()[0].engineInterface;
    AdapterInfoBlock keyed;
    withAdapterKey = AdapterInfoRead(kAdapterModeAll, 100, &count, &keyed, nullptr, sources);
    if (!keyed.records.empty()) keyedFirst = keyed.records[0].name;
    ::umount2(dir.File("sys").c_str(), MNT_DETACH);
  });
  ASSERT_EQ(result, 0);
  ASSERT_EQ(block.records.size(), 7u);  // lo left out

  const AdapterRecord& chosen = block.records.front();
  EXPECT_EQ(chosen.name, "kvA");
  EXPECT_EQ(block.addressText, "198.18.61.2");
  EXPECT_EQ(block.maskText, "255.255.255.0");
  EXPECT_EQ(chosen.gateway, "198.18.61.1");
  EXPECT_EQ(chosen.dnsServer1, "198.18.9.53");
  EXPECT_EQ(chosen.adminStatus, kAdminUp);
  EXPECT_EQ(chosen.operStatus, kOperOperational);
  EXPECT_EQ(chosen.speed, 10000000000ull);  // veth reports 10 Gb/s
  EXPECT_EQ(chosen.mac[5], 0x01);

  // The physical adapters in index order, then the virtual one; never the loopback interface.
  EXPECT_EQ(block.records.back().name, "kvD");
  EXPECT_EQ(block.records.back().kind, kAdapterVirtual);
  uint32_t lastIndex = 0;
  bool sawLabLink = false;
  for (size_t i = 1; i + 1 < block.records.size(); ++i) {
    const AdapterRecord& r = block.records[i];
    EXPECT_NE(r.name, "lo");
    EXPECT_EQ(r.kind, kAdapterPhysical) << r.name;
    EXPECT_GT(r.interfaceIndex, lastIndex);
    lastIndex = r.interfaceIndex;
    if (r.name == "kvB") {
      EXPECT_EQ(r.adminStatus, kAdminDown);
    }
    if (r.name == network.Switches()[0].engineInterface) {
      sawLabLink = true;
      EXPECT_EQ(r.ipAddress, network.Switches()[0].engineAddress);
    }
  }
  EXPECT_TRUE(sawLabLink);

  // The configuration can name the adapter instead.
  EXPECT_EQ(withAdapterKey, 0);
  EXPECT_EQ(keyedFirst, network.Switches()[0].engineInterface);
}

// holdvane in the lab's engine namespace, with folders and run folder in a temp folder.
class EngineDaemonTest : public lab::LabTest {
 protected:
  void SetUp() override {
    lab::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    network = std::make_unique<Lab>(OneLinkLab());
    ::mkdir(dir.File("run").c_str(), 0770);
    WriteConfig(true);
  }
  void TearDown() override {
    if (first > 0) {
      ::kill(first, SIGKILL);
      ::waitpid(first, nullptr, 0);
    }
  }

  void WriteConfig(bool withFolders) {
    WriteWholeFile(dir.File("kestrin.conf"),
                   withFolders ? testing::EngineConfigText(dir.File("Install"), dir.File("Project"),
                                                           dir.File("Log"))
                               : testing::EngineConfigText("", "", ""));
  }
  std::vector<std::string> Environment() const {
    return {"KESTRIN_CONFIG=" + dir.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir.File("run")};
  }
  std::vector<std::string> Command() const {
    return {"ip", "netns", "exec", network->EngineNamespace(), kHoldvane};
  }
  // Runs holdvane to its end and returns its exit status.
  int RunToEnd() { return lab::RunCommand(Command(), "", Environment()).exitCode; }

  pid_t Start() {
    std::string error;
    const pid_t pid = lab::SpawnProcess(Command(), Environment(), -1, -1, false, &error);
    EXPECT_GT(pid, 0) << error;
    return pid;
  }
  // Waits until the engine has made its mailslot and its control socket and marked itself ready.
  bool WaitReady(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (IsSocket(dir.File("run/Kestrin_engine")) &&
          IsSocket(dir.File("run/Velkarno-HoldvaneEngine.ctl")) &&
          ReadWholeFile(dir.File("Install/EngSignal.ctl")) == "1") {
        return true;
      }
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The exit status of a child that ends within the time, or -1.
  static int WaitExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  static bool IsSocket(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  TempDir dir;
  std::unique_ptr<Lab> network;
  pid_t first = -1;
};

TEST_F(EngineDaemonTest, StartsRefusesASecondInstanceAndStopsCleanly) {
  // What a crashed engine leaves: its ready mark and a mail argument file in Tmp.
  ::mkdir(dir.File("Install").c_str(), 0770);
  ::mkdir(dir.File("Tmp").c_str(), 0770);
  WriteWholeFile(dir.File("Install/EngSignal.ctl"), "stale");
  WriteWholeFile(dir.File("Tmp/mail.arg"), "x");

  first = Start();
  ASSERT_TRUE(WaitReady(first)) << ReadWholeFile(dir.File("Log/Holdvane.log"));

  // Its folders, files and objects.
  for (const char* folder : {"Project/ABCD", "Project/Base/00001", "Project/Base/00002",
                             "Project/Devs", "Project/Smart", "Log"}) {
    struct stat st {};
    EXPECT_EQ(::stat(dir.File(folder).c_str(), &st), 0) << folder;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("Install/KestrinBase.ctl")).size(), 17872u);
  EXPECT_EQ(ReadWholeFile(dir.File("Project/groups_list.reg")).size(), 2u * 56);
  EXPECT_TRUE(FileExists(dir.File("run/HoldvaneMultexQX.lock")));
  platform::ServiceStatus status{};
  EXPECT_EQ(platform::ServiceControlSend(dir.File("run/Velkarno-HoldvaneEngine.ctl"),
                                         platform::kServiceControlInterrogate, &status),
            0u);
  EXPECT_EQ(status.currentState, platform::kServiceRunning);

  // A second engine ends with its own status and leaves the first one's files alone.
  EXPECT_EQ(RunToEnd(), 99);
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
  EXPECT_TRUE(IsSocket(dir.File("run/Kestrin_engine")));
  EXPECT_TRUE(FileExists(dir.File("Tmp/mail.arg")));
  std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_EQ(Count(log, "Holdvane is already running"), 1);

  // SIGTERM: the workers are joined, the objects closed, Tmp emptied.
  ASSERT_EQ(::kill(first, SIGTERM), 0);
  EXPECT_EQ(WaitExit(first, std::chrono::seconds(30)), 0);
  first = -1;
  log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  for (const char* worker : {" Remote_Connect End", " Timer_Scanner End", " Network_Scanner End",
                             " Reports_Print End"}) {
    EXPECT_EQ(Count(log, worker), 1) << worker;
  }
  EXPECT_EQ(Count(log, "Workers that did not end"), 0);
  EXPECT_EQ(Count(log, "Holdvane end"), 2);  // the second instance's and the first's
  EXPECT_FALSE(IsSocket(dir.File("run/Kestrin_engine")));
  EXPECT_FALSE(FileExists(dir.File("run/Velkarno-HoldvaneEngine.ctl")));
  EXPECT_FALSE(FileExists(dir.File("Install/EngSignal.ctl")));
  EXPECT_FALSE(FileExists(dir.File("Tmp/mail.arg")));
  EXPECT_TRUE(FileExists(dir.File("Install/KestrinBase.ctl")));
}

TEST_F(EngineDaemonTest, FailedStartsEndWithTheirStepStatus) {
  // A settings file that cannot be read ends the start and resets nothing.
  ::mkdir(dir.File("Install").c_str(), 0770);
  ::mkdir(dir.File("Install/KestrinBase.ctl").c_str(), 0770);
  for (const char* folder : {"Project", "Project/Devs"}) ::mkdir(dir.File(folder).c_str(), 0770);
  WriteWholeFile(dir.File("Project/Devs/02-00-00-00-00-01.name.dev"), "stored");
  EXPECT_EQ(RunToEnd(), 17);
  EXPECT_EQ(ReadWholeFile(dir.File("Project/Devs/02-00-00-00-00-01.name.dev")), "stored");
  EXPECT_EQ(Count(ReadWholeFile(dir.File("Log/Holdvane.log")),
                  "Reading the settings file KestrinBase.ctl failed"),
            1);
  EXPECT_FALSE(IsSocket(dir.File("run/Kestrin_engine")));

  // No folders configured.
  WriteConfig(false);
  EXPECT_EQ(RunToEnd(), 7);
}

TEST(EventLogTest, EntriesReachTheSystemLogWithTheirPriority) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private /dev/log";
  testing::ChildProcess child([](testing::ChildProcess&) {
    // A mount namespace of the child's own, with a /dev of its own holding our /dev/log.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0) {
      return 2;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];

    EventLogReport(kEventError, kEventIdStartFailure, u"( %s - %d ) %s failed: %d - %08X",
                   u"Func_Init", 2, u"EnvEntry", 3u, 3u);
    ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 4;
    std::string entry(buffer, static_cast<size_t>(n));
    if (entry.rfind("<27>", 0) != 0) return 5;  // daemon facility, error priority
    if (entry.find("kestrin[" + std::to_string(::getpid()) + "]: ") == std::string::npos) return 6;
    if (entry.find("( Func_Init - 2 ) EnvEntry failed: 3 - 00000003") == std::string::npos) {
      return 7;
    }

    EventLogReportText(kEventWarning, kEventIdStartFailure, std::u16string(3000, u'x'));
    n = ::recv(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 8;
    entry.assign(buffer, static_cast<size_t>(n));
    if (entry.rfind("<28>", 0) != 0) return 9;
    const size_t text = entry.find("]: ") + 3;
    if (entry.size() - text != kEventTextMaxChars) return 10;
    return 0;
  });
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace kestrin
