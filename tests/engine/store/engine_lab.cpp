#include "tests/engine/store/engine_lab.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/control_file.h"
#include "common/poll_marker.h"
#include "platform/run_folder.h"
#include "tests/lab/lab_process.h"
#include "tests/support/engine_config.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

}  // namespace

ControlRecord LabSearchSettings() {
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
  std::strcpy(group.name, "Group1");
  return settings;
}

SwitchSlot LabHubSlot(const std::string& address, uint16_t switchId, const std::string& community,
                      const std::string& name) {
  SwitchSlot slot{};
  ::inet_pton(AF_INET, address.c_str(), slot.address);
  const uint8_t mask[4] = {255, 255, 255, 0};
  std::memcpy(slot.mask, mask, 4);
  slot.switchId = switchId;
  std::snprintf(slot.readCommunity, sizeof slot.readCommunity, "%s", community.c_str());
  std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
  return slot;
}

std::string HexMac(const lab::MacAddress& mac, bool lower) {
  char text[13];
  std::snprintf(text, sizeof text, lower ? "%02x%02x%02x%02x%02x%02x" : "%02X%02X%02X%02X%02X%02X",
                mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::string DeviceFileStem(const lab::MacAddress& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

FolderWatch::FolderWatch(const std::string& folder)
    : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
}

FolderWatch::~FolderWatch() { ::close(fd_); }

bool FolderWatch::WaitFor(const std::string& name, std::chrono::milliseconds timeout) {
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

void EngineLabTest::TearDown() {
  if (engine > 0) {
    ::kill(engine, SIGKILL);
    ::waitpid(engine, nullptr, 0);
  }
}

void EngineLabTest::Build(const lab::LabSpec& spec) {
  network = std::make_unique<lab::Lab>(spec);
  for (const char* folder : {"run", "Install", "Project", "Project/Devs", "Log"}) {
    ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0) << folder;
  }
  WriteWholeFile(dir.File("kestrin.conf"),
                 EngineConfigText(dir.File("Install"), dir.File("Project"), dir.File("Log")));
  runEnv = std::make_unique<ScopedEnv>(platform::kRunFolderEnvVar, dir.File("run"));
  manager = std::make_unique<TestManager>();
}

void EngineLabTest::SettingsWrite(const ControlRecord& settings) {
  uint32_t error = 0;
  ASSERT_EQ(ControlFileWrite(dir.File("Install/KestrinBase.ctl"), settings, &error), 0) << error;
}

void EngineLabTest::Start() {
  std::string error;
  engine = lab::SpawnProcess(
      {"ip", "netns", "exec", network->EngineNamespace(), kHoldvane},
      {"KESTRIN_CONFIG=" + dir.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir.File("run")}, -1, -1,
      false, &error);
  ASSERT_GT(engine, 0) << error;
  ASSERT_EQ(manager->NextCode(30s), "R1..00") << Log();
}

void EngineLabTest::Stop() {
  ASSERT_GT(engine, 0);
  ASSERT_EQ(::kill(engine, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(engine, &status, 0), engine);
  engine = -1;
  manager->Drain();
}

bool EngineLabTest::Search() {
  if (manager->Send("S1M0") != 0) return false;
  for (;;) {
    const auto message = manager->Next(60s);
    if (!message) return false;
    if (CodeOf(*message).rfind("S5", 0) == 0) {
      last = *message;
      return true;
    }
  }
}

bool EngineLabTest::Idle() {
  // The search's request bits are cleared just after its end notice.
  for (int i = 0; i < 100; ++i) {
    if (manager->Send("I1") != 0) return false;
    if (manager->NextCode() == "I10000") return true;
  }
  return false;
}

bool EngineLabTest::HubPoll(uint32_t switchId) {
  // A poll asked for while a search is still under way is left to the search.
  if (!Idle()) return false;
  static int made = 0;
  const std::string name = "snmp_set." + std::to_string(++made) + ".tmp";
  const std::string marker = PollMarkerFolderPath() + "/" + name;
  MailslotMessage request = Request("A1");
  request.body.pollRequest.switchId = switchId;
  if (marker.size() >= sizeof request.body.pollRequest.markerPath) return false;
  std::memcpy(request.body.pollRequest.markerPath, marker.data(), marker.size());
  FolderWatch watch(PollMarkerFolderPath());
  if (manager->Send(request) != 0) return false;
  return watch.WaitFor(name, 30s);
}

std::vector<AlertRecord> EngineLabTest::Alerts() const {
  const std::string bytes = ReadWholeFile(dir.File("Project/alert_dev.List"));
  return AlertListParse(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<DeviceListRecord> EngineLabTest::DeviceList() const {
  const std::string bytes = ReadWholeFile(dir.File("Install/device_list.all"));
  std::vector<DeviceListRecord> records(bytes.size() / sizeof(DeviceListRecord));
  if (!records.empty())
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof records[0]);
  return records;
}

std::string EngineLabTest::Log() const { return ReadWholeFile(dir.File("Log/Holdvane.log")); }

}  // namespace kestrin::testing
