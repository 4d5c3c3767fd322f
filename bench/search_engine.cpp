#include "bench/search_engine.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/search_lab.h"
#include "common/control_file.h"
#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/stored_data.h"
#include "common/switch_entry.h"
#include "platform/run_folder.h"
#include "tests/lab/lab_process.h"
#include "tests/support/engine_config.h"

namespace kestrin::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

// The service slots the manager offers, each on its well-known port.
constexpr uint16_t kServicePorts[] = {21, 23, 25, 110, 80};

ControlRecord Settings(const SearchLab& lab) {
  ControlRecord settings{};
  settings.groupCount = 1;
  settings.snmpTimeout = 500;
  for (size_t offset = 32; offset <= 57; ++offset) {
    reinterpret_cast<uint8_t*>(&settings)[offset] = kOptionOff;
  }
  settings.pingSearch = kOptionOn;
  settings.windowsExtendedScan = kOptionOn;
  settings.portScan = kOptionOn;
  // The settings' defaults: bursts of one request, 1 ms pause after each.
  settings.probeBurstSize = 1;
  settings.probeBurstPauseMs = 1;
  for (size_t slot = 0; slot < std::size(kServicePorts); ++slot) {
    settings.serviceEnables[slot] = 1;
    settings.servicePorts[slot] = kServicePorts[slot];
  }
  std::strcpy(settings.siteName, "Bench site");
  GroupRecord& group = settings.groups[0];
  group.groupId = 1;
  std::strcpy(group.name, "Group1");
  const std::vector<std::string> hubs = lab.HubAddresses();
  group.switchCount = static_cast<uint8_t>(hubs.size());
  for (size_t i = 0; i < hubs.size(); ++i) {
    SwitchSlot& slot = group.switches[i];
    in_addr address{};
    ::inet_pton(AF_INET, hubs[i].c_str(), &address);
    std::memcpy(slot.address, &address, 4);
    const uint8_t mask[4] = {255, 255, 255, 0};
    std::memcpy(slot.mask, mask, 4);
    slot.snmpRetries = 1;
    slot.snmpTimeout = 300;
    slot.switchId = static_cast<uint16_t>(i + 1);
    slot.collectTraffic = 1;
    std::strcpy(slot.readCommunity, kHubCommunity);
    std::snprintf(slot.name, sizeof slot.name, "bench hub %c", static_cast<char>('A' + i));
  }
  return settings;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The last line of the newest search log in the log folder.
ScanLogRecord LastScanLogLine(const std::string& logFolder) {
  std::filesystem::path newest;
  std::filesystem::file_time_type newestTime{};
  for (const auto& entry : std::filesystem::directory_iterator(logFolder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Scan", 0) != 0 || entry.path().extension() != ".log") continue;
    if (newest.empty() || entry.last_write_time() > newestTime) {
      newest = entry.path();
      newestTime = entry.last_write_time();
    }
  }
  ScanLogRecord line{};
  const std::string text = newest.empty() ? std::string() : ReadAll(newest.string());
  if (text.size() >= sizeof line) {
    std::memcpy(&line, text.data() + (text.size() / sizeof line - 1) * sizeof line, sizeof line);
  }
  return line;
}

}  // namespace

SearchEngine::SearchEngine(const SearchLab& lab) {
  for (const char* folder : {"run", "Install", "Project", "Project/Devs", "Log"}) {
    ::mkdir(dir_.File(folder).c_str(), 0770);
  }
  testing::WriteWholeFile(
      dir_.File("kestrin.conf"),
      testing::EngineConfigText(dir_.File("Install"), dir_.File("Project"), dir_.File("Log")));
  uint32_t error = 0;
  if (ControlFileWrite(dir_.File("Install/KestrinBase.ctl"), Settings(lab), &error) != 0) {
    throw std::runtime_error("the settings file could not be written");
  }
  runEnv_ = std::make_unique<testing::ScopedEnv>(platform::kRunFolderEnvVar, dir_.File("run"));
  manager_ = std::make_unique<testing::TestManager>();
  std::string why;
  // "ip netns exec" runs the engine in its own place, so the pid is the engine's.
  engine_ = lab::SpawnProcess(
      {"ip", "netns", "exec", lab.EngineNamespace(), kHoldvane},
      {"KESTRIN_CONFIG=" + dir_.File("kestrin.conf"), "KESTRIN_RUN_DIR=" + dir_.File("run")}, -1,
      -1, false, &why);
  if (engine_ <= 0) throw std::runtime_error("holdvane not started: " + why);
  if (manager_->NextCode(30s) != "R1..00") {
    throw std::runtime_error("holdvane did not report ready:\n" +
                             ReadAll(dir_.File("Log/Holdvane.log")).substr(0, 2000));
  }
}

SearchEngine::~SearchEngine() {
  if (engine_ <= 0) return;
  ::kill(engine_, SIGTERM);
  const auto end = Clock::now() + 30s;
  while (Clock::now() < end) {
    if (::waitpid(engine_, nullptr, WNOHANG) == engine_) return;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(engine_, SIGKILL);
  ::waitpid(engine_, nullptr, 0);
}

SearchOutcome SearchEngine::Search() {
  SearchOutcome outcome;
  manager_->Drain();
  const auto start = Clock::now();
  if (manager_->Send("S1M0") != 0) return outcome;
  for (;;) {
    const auto message = manager_->Next(300s);
    if (!message) {
      outcome.codes += "(no end)";
      return outcome;
    }
    const std::string code = testing::CodeOf(*message);
    char at[16];
    std::snprintf(at, sizeof at, "@%.3f ",
                  std::chrono::duration<double>(Clock::now() - start).count());
    outcome.codes += code + at;
    if (code.rfind("S5", 0) == 0 || (code.rfind("S2", 0) == 0 && code.substr(4) == "60")) {
      outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      outcome.ok = code == "S5M060";
      outcome.devices = message->body.searchEnd.counters[2];
      break;
    }
  }
  outcome.line = LastScanLogLine(dir_.File("Log"));
  return outcome;
}

EngineFindings SearchEngine::Findings(const std::set<std::string>& hosts) const {
  EngineFindings found;
  const std::string list = ReadAll(dir_.File(std::string("Install/") + kDeviceListFileName));
  for (size_t at = 0; at + sizeof(DeviceListRecord) <= list.size();
       at += sizeof(DeviceListRecord)) {
    DeviceListRecord record;
    std::memcpy(&record, list.data() + at, sizeof record);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &record.addressNet, text, sizeof text);
    const std::string address = text;
    if (hosts.count(address) == 0) continue;
    if (record.probeResults[0] == 1) found.alive.insert(address);
    if (record.probeResults[1] == 1) found.netbios.insert(address);
    const struct {
      bool open;
      int port;
    } services[] = {{(record.serviceBits & kServiceFtp) != 0, 21},
                    {(record.serviceBits2 & kService2Telnet) != 0, 23},
                    {(record.serviceBits & kServiceSmtp) != 0, 25},
                    {(record.serviceBits & kServiceHttp) != 0, 80},
                    {(record.serviceBits & kServicePop3) != 0, 110}};
    for (const auto& s : services) {
      if (s.open) found.ports.insert(address + ":" + std::to_string(s.port));
    }
  }
  return found;
}

uint32_t SearchEngine::ForwardingEntries() const {
  uint32_t entries = 0;
  for (const char* name : {"Project/ABCD/00001.swh", "Project/ABCD/00002.swh"}) {
    const std::string state = ReadAll(dir_.File(name));
    uint16_t count = 0;
    if (state.size() >= offsetof(SwitchEntry, forwardingEntries) + sizeof count) {
      std::memcpy(&count, state.data() + offsetof(SwitchEntry, forwardingEntries), sizeof count);
    }
    entries += count;
  }
  return entries;
}

long SearchEngine::StatusKb(const char* field) const {
  std::ifstream status("/proc/" + std::to_string(engine_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

long SearchEngine::PeakResidentKb() const { return StatusKb("VmHWM:"); }
long SearchEngine::ResidentKb() const { return StatusKb("VmRSS:"); }

}  // namespace kestrin::bench
