// Searches of the real holdvane on the test network: a switch without an agent, registered as a
// virtual hub for its /28 subnet, with five hosts and one free address on it. A test manager sends
// the requests on the engine's socket and reads the notices, as the manager does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/control_file.h"
#include "common/control_record.h"
#include "common/link_record.h"
#include "common/mailslot_message.h"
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

// The engine at .1, the switch at .2, hosts at .3 to .7, nobody at .8.
LabSpec VirtualHubLab() {
  lab::SwitchSpec hub;
  hub.subnet = "198.18.64.0/28";
  hub.snmp.reset();
  hub.hosts = lab::HostRange("198.18.64.3", 5);
  LabSpec spec;
  spec.switches = {hub};
  spec.teachSwitches = false;
  return spec;
}

// The settings: one group with the switch as a virtual hub, the ICMP phase on.
ControlRecord Settings() {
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
  const uint8_t address[4] = {198, 18, 64, 2}, mask[4] = {255, 255, 255, 240};
  std::memcpy(slot.address, address, 4);
  std::memcpy(slot.mask, mask, 4);
  slot.switchId = 1;
  slot.virtualHub = 1;
  std::strcpy(slot.name, "lab hub");
  return settings;
}

class SearchLabTest : public lab::LabTest {
 protected:
  void SetUp() override {
    lab::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    network = std::make_unique<Lab>(VirtualHubLab());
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

  void Start() {
    std::string error;
    engine = lab::SpawnProcess(
        {"ip", "netns", "exec", network->EngineNamespace(), kHoldvane},
        {"KESTRIN_CONFIG=" + dir.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir.File("run")}, -1,
        -1, false, &error);
    ASSERT_GT(engine, 0) << error;
    ASSERT_EQ(manager->NextCode(30s), "R1..00") << ReadWholeFile(dir.File("Log/Holdvane.log"));
  }
  int Stop() {
    ::kill(engine, SIGTERM);
    int status = 0;
    const pid_t ended = ::waitpid(engine, &status, 0);
    engine = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The codes up to and with the end notice of a search ("S5", or "S2" with "60"), each followed
  // by a space.
  std::string UntilSearchEnd() {
    std::string codes;
    for (;;) {
      const auto message = manager->Next(60s);
      if (!message) return codes + "(no end)";
      codes += CodeOf(*message) + " ";
      // The end notice, not the reply to "S2" ("03").
      const std::string code = CodeOf(*message);
      if (code.rfind("S5", 0) == 0 || (code.rfind("S2", 0) == 0 && code.substr(4) == "60")) {
        last = *message;
        return codes;
      }
    }
  }

  TempDir dir;
  std::unique_ptr<Lab> network;
  std::unique_ptr<ScopedEnv> runEnv;
  std::unique_ptr<TestManager> manager;
  pid_t engine = -1;
  MailslotMessage last{};
};

TEST_F(SearchLabTest, SearchesFindTheVirtualHubsHostsAndCanBeStopped) {
  Start();

  // The first search: accepted, its steps in order, and the end with the counters.
  ASSERT_EQ(manager->Send("S1M0"), 0);
  EXPECT_EQ(UntilSearchEnd(), "S1M050 S1M051 S1M052 S1M05E S1M060 S5M060 ");
  EXPECT_EQ(last.body.searchEnd.counters[0], 1u);  // registered hubs
  EXPECT_EQ(last.body.searchEnd.counters[1], 1u);  // recognised: the virtual hub
  EXPECT_EQ(last.body.searchEnd.counters[2], 5u);  // devices

  // The hub's LINK file names the five hosts, in address order, each new to the stored list
  // (no probe named them).
  const std::string link = ReadWholeFile(dir.File("Project/Devs/C6124002.SW.LINK"));
  ASSERT_EQ(link.size(), 5 * sizeof(LinkRecord));
  std::vector<lab::MacAddress> macs;
  for (const lab::LabHost& host : network->Hosts()) macs.push_back(host.mac);
  std::string afterMac(sizeof(LinkRecord) - 6, '\0');
  afterMac[offsetof(LinkRecord, notStored) - 6] = 1;
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(link.data() + i * sizeof(LinkRecord), macs[i].data(), 6), 0);
    EXPECT_EQ(link.substr(i * sizeof(LinkRecord) + 6, sizeof(LinkRecord) - 6), afterMac);
  }
  const std::string state = ReadWholeFile(dir.File("Project/ABCD/00001.swh"));
  ASSERT_EQ(state.size(), 248u);
  EXPECT_EQ(state[0], 1);
  EXPECT_EQ(state.substr(224), "$1,$--------$2,$--------");

  // The request bits were cleared: a second request starts a second search.
  ASSERT_EQ(manager->Send("S1M0"), 0);
  EXPECT_EQ(UntilSearchEnd(), "S1M050 S1M051 S1M052 S1M05E S1M060 S5M060 ");
  EXPECT_EQ(last.body.searchEnd.counters[2], 5u);
  ASSERT_EQ(manager->Send("I1"), 0);
  EXPECT_EQ(manager->NextCode(), "I10000");

  // "S2" during a search ends it before its next phase.
  ASSERT_EQ(manager->Send("S1M0"), 0);
  EXPECT_EQ(manager->NextCode(), "S1M050");
  EXPECT_EQ(manager->NextCode(), "S1M051");
  ASSERT_EQ(manager->Send("S2M0"), 0);
  EXPECT_EQ(UntilSearchEnd(), "S2M003 S1M060 S2M060 ");

  // A timer search, as the timer worker asks for it: no step notices, only the end.
  ASSERT_EQ(manager->Send("S1T0"), 0);
  EXPECT_EQ(UntilSearchEnd(), "S1T050 S5T060 ");
  EXPECT_EQ(last.body.searchEnd.counters[2], 5u);

  EXPECT_EQ(Stop(), 0);
  // Four lines in the month's search log: two ended normally, one cancelled, the timer search's.
  std::string log;
  for (const char* name : {"Log/Scan1", "Log/Scan2", "Log/Scan3", "Log/Scan4", "Log/Scan5"}) {
    for (int month = 1; month <= 12; ++month) {
      char file[32];
      std::snprintf(file, sizeof file, "%s%02d.log", name, month);
      log += ReadWholeFile(dir.File(file));
    }
  }
  ASSERT_EQ(log.size(), 4 * 88u);
  EXPECT_EQ(log.substr(36, 2), "MN");
  EXPECT_EQ(log.substr(88 + 36, 2), "MN");
  EXPECT_EQ(log.substr(2 * 88 + 36, 2), "MC");
  EXPECT_EQ(log.substr(3 * 88 + 36, 2), "TN");
}

uint32_t U32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

TEST_F(SearchLabTest, AHubKeepsItsFirstDetectedTimeOverAnEngineRestart) {
  Start();
  ASSERT_EQ(manager->Send("S1M0"), 0);
  ASSERT_EQ(UntilSearchEnd().substr(0, 7), "S1M050 ");
  const std::string first = ReadWholeFile(dir.File("Project/ABCD/00001.swh"));
  const uint32_t firstDetected = U32At(first, 124);
  EXPECT_NE(firstDetected, 0u);
  EXPECT_EQ(U32At(first, 128), firstDetected);

  // The hosts the hub's range ping found answered it: their ICMP result (device_list.all byte 84)
  // is 1, though the ICMP phase did not ping them again.
  const std::string list = ReadWholeFile(dir.File("Install/device_list.all"));
  ASSERT_EQ(list.size(), 5 * 340u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list[i * 340 + 84], 1) << i;

  // Stopped and started again (as from the manager), the engine keeps the hub's first-detected
  // time; the next search only moves its last-updated time.
  EXPECT_EQ(Stop(), 0);
  manager->Drain();  // the stopping engine's notices
  Start();
  ASSERT_EQ(manager->Send("S1M0"), 0);
  ASSERT_EQ(UntilSearchEnd().substr(0, 7), "S1M050 ");
  const std::string second = ReadWholeFile(dir.File("Project/ABCD/00001.swh"));
  EXPECT_EQ(U32At(second, 124), firstDetected);
  EXPECT_GT(U32At(second, 128), firstDetected);
  EXPECT_EQ(Stop(), 0);
}

}  // namespace
}  // namespace kestrin
