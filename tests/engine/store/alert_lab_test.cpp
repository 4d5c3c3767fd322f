// The main road of a search on the test network: a switch with an SNMP agent and six hosts, a
// white list naming four of them and the engine's own station (which hangs on the switch like any
// host). A manual search over the engine's socket finds the stations on their ports, white-lists
// the listed ones and lists the other two hosts as alert devices; "S42" after the list names one
// more leaves one.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/alert_device_record.h"
#include "common/control_file.h"
#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/mailslot_message.h"
#include "common/white_list_path.h"
#include "platform/run_folder.h"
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
using lab::LabSpec;
using testing::CodeOf;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestManager;
using testing::WriteWholeFile;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

// The engine at .1, the switch at .2 with its agent, six hosts from .3.
LabSpec SwitchLab() {
  lab::SwitchSpec hub;
  hub.subnet = "198.18.80.0/24";
  hub.hosts = lab::HostRange("198.18.80.3", 6);
  LabSpec spec;
  spec.switches = {hub};
  return spec;
}

// One group with the switch as a hub with an agent; the ICMP phase on.
ControlRecord Settings(const std::string& community) {
  ControlRecord settings{};
  settings.groupCount = 1;
  settings.snmpTimeout = 500;
  for (size_t offset = 32; offset <= 57; ++offset)
    reinterpret_cast<uint8_t*>(&settings)[offset] = 2;
  settings.pingSearch = kOptionOn;
  settings.probeBurstSize = 1;
  settings.probeBurstPauseMs = 1;
  std::strcpy(settings.siteName, "Lab site");
  GroupRecord& group = settings.groups[0];
  group.groupId = 1;
  group.switchCount = 1;
  std::strcpy(group.name, "Group1");
  SwitchSlot& slot = group.switches[0];
  const uint8_t address[4] = {198, 18, 80, 2}, mask[4] = {255, 255, 255, 0};
  std::memcpy(slot.address, address, 4);
  std::memcpy(slot.mask, mask, 4);
  slot.switchId = 1;
  std::strcpy(slot.readCommunity, community.c_str());
  std::strcpy(slot.name, "lab switch");
  return settings;
}

std::string HexMac(const lab::MacAddress& mac, bool lower) {
  char text[13];
  std::snprintf(text, sizeof text, lower ? "%02x%02x%02x%02x%02x%02x" : "%02X%02X%02X%02X%02X%02X",
                mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// Waits for a file to be renamed into, written in or deleted from a folder (inotify).
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool WaitFor(const std::string& name, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

class AlertLabTest : public lab::LabTest {
 protected:
  void SetUp() override {
    lab::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    network = std::make_unique<Lab>(SwitchLab());
    for (const char* folder : {"run", "Install", "Project", "Project/Devs", "Log"}) {
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0) << folder;
    }
    WriteWholeFile(
        dir.File("kestrin.conf"),
        testing::EngineConfigText(dir.File("Install"), dir.File("Project"), dir.File("Log")));
    uint32_t error = 0;
    ASSERT_EQ(ControlFileWrite(dir.File("Install/KestrinBase.ctl"),
                               Settings(network->Switches()[0].community), &error),
              0);
    ASSERT_EQ(WhiteListPathWrite(dir.File("Install/white.list"), dir.File("white.txt"), &error), 0);
    runEnv = std::make_unique<ScopedEnv>(platform::kRunFolderEnvVar, dir.File("run"));
    manager = std::make_unique<TestManager>();
  }
  void TearDown() override {
    if (engine > 0) {
      ::kill(engine, SIGKILL);
      ::waitpid(engine, nullptr, 0);
    }
  }

  void Start() {
    std::string error;
    engine = lab::SpawnProcess(
        {"ip", "netns", "exec", network->EngineNamespace(), kHoldvane},
        {"KESTRIN_CONFIG=" + dir.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir.File("run")}, -1,
        -1, false, &error);
    ASSERT_GT(engine, 0) << error;
    ASSERT_EQ(manager->NextCode(30s), "R1..00") << ReadWholeFile(dir.File("Log/Holdvane.log"));
  }

  // The end notice of the next search.
  bool SearchEnds() {
    for (;;) {
      const auto message = manager->Next(60s);
      if (!message) return false;
      if (CodeOf(*message).rfind("S5", 0) == 0) {
        last = *message;
        return true;
      }
    }
  }

  // The switch's interface index of each bridge port, as its agent reports them.
  std::map<int, int> PortIfIndexes() {
    const lab::LabSwitch& hub = network->Switches()[0];
    const std::string script = "cd /sys/class/net/" + hub.bridgeName +
                               "/brif && for p in *; do echo $(($(cat $p/port_no))) "
                               "$(cat /sys/class/net/$p/ifindex); done";
    const lab::CommandResult result = network->Run(hub.namespaceName, {"sh", "-c", script});
    std::map<int, int> ports;
    std::istringstream lines(result.output);
    int port = 0, ifIndex = 0;
    while (lines >> port >> ifIndex) ports[port] = ifIndex;
    return ports;
  }

  std::vector<AlertRecord> Alerts() {
    const std::string bytes = ReadWholeFile(dir.File("Project/alert_dev.List"));
    return AlertListParse(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }

  TempDir dir;
  std::unique_ptr<Lab> network;
  std::unique_ptr<ScopedEnv> runEnv;
  std::unique_ptr<TestManager> manager;
  pid_t engine = -1;
  MailslotMessage last{};
};

TEST_F(AlertLabTest, UnlistedHostsBecomeAlertsAndTheWhiteListTakesThemOut) {
  const std::vector<lab::LabHost>& hosts = network->Hosts();
  ASSERT_EQ(hosts.size(), 6u);
  // Hosts 0 and 1 by MAC (one in lower case), 2 and 3 by address, the engine by MAC; hosts 4
  // and 5 are not listed.
  WriteWholeFile(dir.File("white.txt"),
                 "1" + HexMac(hosts[0].mac, true) + ",3Sato\r\n" + "1" +
                     HexMac(hosts[1].mac, false) + "\r\n" + "2" + hosts[2].address + "\r\n" + "2" +
                     hosts[3].address + ",3Ito\r\n" + "1" +
                     HexMac(network->Switches()[0].engineMac, false) + "\r\n");
  Start();
  ASSERT_EQ(manager->Send("S1M0"), 0);
  ASSERT_TRUE(SearchEnds()) << ReadWholeFile(dir.File("Log/Holdvane.log"));
  const uint32_t* counters = last.body.searchEnd.counters;
  EXPECT_EQ(counters[0], 1u);  // registered hubs
  EXPECT_EQ(counters[1], 1u);  // recognised hubs
  EXPECT_EQ(counters[2], 7u) << "devices: the six hosts and the engine's station";
  EXPECT_EQ(counters[3], 5u) << "newly white-listed";
  EXPECT_EQ(counters[5], 2u) << "alert devices";
  EXPECT_EQ(counters[6], 7u) << "devices counted";
  EXPECT_EQ(counters[7], 7u) << "new devices";
  EXPECT_EQ(counters[8], 2u) << "new alert devices";

  const std::map<int, int> ifIndexes = PortIfIndexes();
  std::vector<AlertRecord> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const lab::LabHost& host = hosts[4 + i];
    SCOPED_TRACE(host.address);
    const AlertRecord* found = nullptr;
    for (const AlertRecord& alert : alerts) {
      if (std::memcmp(alert.head.mac, host.mac.data(), 6) == 0) found = &alert;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->head.switchNumber, 1);
    EXPECT_EQ(found->head.portCount, 1);
    ASSERT_EQ(ifIndexes.count(host.bridgePort), 1u);
    EXPECT_EQ(found->head.portList[0], ifIndexes.at(host.bridgePort));
    EXPECT_STREQ(found->head.addressText, host.address.c_str());
    EXPECT_EQ(found->head.registration, 0);
    EXPECT_EQ(found->head.firstStoredNow, 1);
  }

  // The device list holds all seven by address (the engine at .1 first), the listed ones
  // white-listed by the search.
  const std::string list = ReadWholeFile(dir.File("Install/device_list.all"));
  ASSERT_EQ(list.size(), 7 * sizeof(DeviceListRecord));
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    DeviceListRecord record{};
    std::memcpy(&record, list.data() + i * sizeof record, sizeof record);
    const lab::MacAddress& mac = i == 0 ? network->Switches()[0].engineMac : hosts[i - 1].mac;
    EXPECT_EQ(std::memcmp(record.mac, mac.data(), 6), 0);
    EXPECT_EQ(record.registration, i < 5 ? kRegistrationWhiteListed : kRegistrationAlert);
    EXPECT_EQ(record.switchNumber, 1);
  }
  // An administrator named on the white list reaches the device's ".name.dev".
  const lab::MacAddress& sato = hosts[0].mac;
  char file[64];
  std::snprintf(file, sizeof file, "Project/Devs/%02X-%02X-%02X-%02X-%02X-%02X.name.dev", sato[0],
                sato[1], sato[2], sato[3], sato[4], sato[5]);
  const std::string names = ReadWholeFile(dir.File(file));
  ASSERT_EQ(names.size(), 600u) << file;
  EXPECT_EQ(names.substr(224, 5), std::string("Sato\0", 5));

  // The white list names host 4 as well; applying it leaves host 5 alone on the alert list.
  WriteWholeFile(dir.File("white.txt"),
                 ReadWholeFile(dir.File("white.txt")) + "2" + hosts[4].address + "\r\n");
  // The search's request bits are cleared just after its end notice; "S42" is refused until
  // then, so wait for the state reply that says no search runs.
  std::string state;
  for (int i = 0; i < 100 && state != "I10000"; ++i) {
    ASSERT_EQ(manager->Send("I1"), 0);
    state = manager->NextCode();
  }
  ASSERT_EQ(state, "I10000");
  // The request has no reply: it runs on the engine's worker for locked requests, and its end
  // shows as the new alert list renamed into place.
  FolderWatch watch(dir.File("Project"));
  ASSERT_EQ(manager->Send("S420"), 0);
  ASSERT_TRUE(watch.WaitFor("alert_dev.List", 10s));
  alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(std::memcmp(alerts[0].head.mac, hosts[5].mac.data(), 6), 0);
  DeviceListRecord fifth{};
  std::memcpy(&fifth, ReadWholeFile(dir.File("Install/device_list.all")).data() + 5 * sizeof fifth,
              sizeof fifth);
  EXPECT_EQ(fifth.registration, kRegistrationApplied);
  EXPECT_NE(fifth.whiteListedAt, 0u);
}

}  // namespace
}  // namespace kestrin
